/*
 * Makes and frees zlib stream records. The input is borrowed and must stay alive while zlib reads
 * it; the stream must be ended with zlib before KDeleteZStream, which frees just the record.
 */
#include "engine/resources/ZStream.h"

#include <new>

#include <zlib.h>

namespace
{
voidpf Allocate(voidpf, uInt items, uInt size)
{
    return ::operator new(std::size_t(items) * size, std::nothrow);
}

void Free(voidpf, voidpf address)
{
    ::operator delete(address);
}
}  // namespace

z_stream_s* KNewZStream(unsigned inputSize, unsigned char* input)
{
    z_stream* stream = new (std::nothrow) z_stream();
    if (!stream)
        return nullptr;
    stream->zalloc = Allocate;
    stream->zfree = Free;
    stream->opaque = nullptr;
    stream->next_in = input;
    stream->avail_in = inputSize;
    return stream;
}

void KDeleteZStream(z_stream_s* stream)
{
    delete stream;
}
