#pragma once

struct z_stream_s;

// A zlib deflate stream (zlib format: header and Adler-32 trailer, default
// level) over the caller's input and output buffers. Each call continues the
// same stream; all of them answer false when the stream could not be set up.
class KcDeflator
{
public:
    KcDeflator(unsigned inputSize, unsigned outputCapacity, unsigned char* input, unsigned char* output);
    KcDeflator(const KcDeflator&) = delete;
    KcDeflator& operator=(const KcDeflator&) = delete;
    ~KcDeflator();

    // Flushes what the input gives so far; room tells whether output space
    // is left.
    bool DeflatePartial(bool* room);
    // True only when the whole stream, trailer included, fitted.
    bool DeflateFull();
    unsigned GetTotalOut() const;

private:
    z_stream_s* m_p_stream;
    bool m_ready;
};
