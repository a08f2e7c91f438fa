/* An LZO file packer and unpacker written straight against liblzo2, so that
 * the engine's LZO files can be checked by a program that shares none of its
 * code.
 *
 *   lzotool pack <plain> <packed>     length (32-bit little-endian) + LZO1X-1
 *   lzotool unpack <packed> <plain>   the reverse; fails on any LZO error
 */
#include <lzo/lzo1x.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char* read_file(const char* name, size_t* size)
{
    FILE* f = fopen(name, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    long length = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* data = malloc(length > 0 ? (size_t)length : 1);
    *size = fread(data, 1, (size_t)length, f);
    fclose(f);
    return data;
}

static int write_file(const char* name, const unsigned char* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        return 0;
    int ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static int pack(const unsigned char* in, size_t size, const char* out_name)
{
    unsigned char* out = malloc(4 + size + size / 16 + 64 + 3);
    void* work = malloc(LZO1X_1_MEM_COMPRESS);
    lzo_uint packed = 0;
    for (int i = 0; i < 4; ++i)
        out[i] = (unsigned char)(size >> (8 * i));
    int ok = lzo1x_1_compress(in, size, out + 4, &packed, work) == LZO_E_OK && write_file(out_name, out, 4 + packed);
    free(work);
    free(out);
    return ok;
}

static int unpack(const unsigned char* in, size_t size, const char* out_name)
{
    if (size < 4)
        return 0;
    lzo_uint length = (lzo_uint)in[0] | (lzo_uint)in[1] << 8 | (lzo_uint)in[2] << 16 | (lzo_uint)in[3] << 24;
    unsigned char* out = malloc(length > 0 ? length : 1);
    lzo_uint unpacked = length;
    int ok = lzo1x_decompress_safe(in + 4, size - 4, out, &unpacked, NULL) == LZO_E_OK && unpacked == length &&
             write_file(out_name, out, unpacked);
    free(out);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 4 || lzo_init() != LZO_E_OK) {
        fprintf(stderr, "usage: lzotool pack|unpack <in> <out>\n");
        return 2;
    }
    size_t size = 0;
    unsigned char* in = read_file(argv[2], &size);
    if (!in)
        return 1;
    int ok = strcmp(argv[1], "pack") == 0     ? pack(in, size, argv[3])
             : strcmp(argv[1], "unpack") == 0 ? unpack(in, size, argv[3])
                                              : 0;
    free(in);
    return ok ? 0 : 1;
}
