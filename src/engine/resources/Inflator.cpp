/*
 * Runs zlib's inflate into one caller buffer per call, the z_stream keeping the position in the
 * input between calls.
 */
#include "engine/resources/Inflator.h"

#include <zlib.h>

#include "engine/resources/ZStream.h"

KcInflator::KcInflator(unsigned inputSize, unsigned char* input)
    : m_p_stream(KNewZStream(inputSize, input)), m_ready(false)
{
    if (m_p_stream)
        m_ready = inflateInit_(m_p_stream, k_zlib_version, sizeof(z_stream)) == Z_OK;
}

KcInflator::~KcInflator()
{
    // inflateEnd reaches zlib's internal state through the stream, so it must precede the delete.
    if (m_ready)
        inflateEnd(m_p_stream);
    KDeleteZStream(m_p_stream);
}

// Needs a non-null stream, which m_ready guarantees in both callers.
void KcInflator::SetOutput(unsigned outputCapacity, unsigned char* output)
{
    m_p_stream->next_out = output;
    m_p_stream->avail_out = outputCapacity;
}

bool KcInflator::InflatePartial(unsigned outputCapacity, unsigned char* output, bool* room)
{
    if (!m_ready)
        return false;
    SetOutput(outputCapacity, output);
    // A call that can make no progress gives Z_BUF_ERROR, hence false.
    const int result = inflate(m_p_stream, Z_SYNC_FLUSH);
    if (room)
        *room = m_p_stream->avail_out != 0;
    return result == Z_OK || result == Z_STREAM_END;
}

bool KcInflator::InflateFull(unsigned outputCapacity, unsigned char* output)
{
    if (!m_ready)
        return false;
    SetOutput(outputCapacity, output);
    // Output too small for the remaining data gives false too.
    return inflate(m_p_stream, Z_FINISH) == Z_STREAM_END;
}
