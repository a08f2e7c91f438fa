/*
 * Compresses one input buffer into one output buffer through a single zlib stream: the constructor
 * binds both buffers, and m_ready gates the deflate calls and the matching deflateEnd.
 */
#include "engine/resources/Deflator.h"

#include <zlib.h>

#include "engine/resources/ZStream.h"

KcDeflator::KcDeflator(unsigned inputSize, unsigned outputCapacity, unsigned char* input, unsigned char* output)
    : m_p_stream(KNewZStream(inputSize, input)), m_ready(false)
{
    if (!m_p_stream)
        return;
    m_p_stream->next_out = output;
    m_p_stream->avail_out = outputCapacity;
    m_ready = deflateInit_(m_p_stream, Z_DEFAULT_COMPRESSION, k_zlib_version, sizeof(z_stream)) == Z_OK;
}

KcDeflator::~KcDeflator()
{
    if (m_ready)
        deflateEnd(m_p_stream);
    KDeleteZStream(m_p_stream);
}

bool KcDeflator::DeflatePartial(bool* room)
{
    if (!m_ready)
        return false;
    // Z_BUF_ERROR, given when no progress was possible, counts as failure here, so a repeated call
    // with nothing new to flush answers false.
    const int result = deflate(m_p_stream, Z_SYNC_FLUSH);
    if (room)
        *room = m_p_stream->avail_out != 0;
    return result == Z_OK || result == Z_STREAM_END;
}

bool KcDeflator::DeflateFull()
{
    return m_ready && deflate(m_p_stream, Z_FINISH) == Z_STREAM_END;
}

unsigned KcDeflator::GetTotalOut() const
{
    return m_p_stream ? static_cast<unsigned>(m_p_stream->total_out) : 0;
}
