#pragma once

struct z_stream_s;

// A zlib inflate stream (zlib format) over the caller's compressed input;
// each call names the output buffer it fills and continues the same stream.
// All calls answer false when the stream could not be set up.
class KcInflator
{
public:
    KcInflator(unsigned inputSize, unsigned char* input);
    KcInflator(const KcInflator&) = delete;
    KcInflator& operator=(const KcInflator&) = delete;
    ~KcInflator();

    // room tells whether output space is left.
    bool InflatePartial(unsigned outputCapacity, unsigned char* output, bool* room);
    // True only when the stream ended, its check value matching.
    bool InflateFull(unsigned outputCapacity, unsigned char* output);

private:
    void SetOutput(unsigned outputCapacity, unsigned char* output);

    z_stream_s* m_p_stream;
    bool m_ready;
};
