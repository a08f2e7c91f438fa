#pragma once

struct z_stream_s;

// The zlib stream record shared by the deflator and the inflator: made with
// operator new, with operator new and delete as zlib's allocation functions,
// and reading from the caller's input. Null when memory runs out.
z_stream_s* KNewZStream(unsigned inputSize, unsigned char* input);
void KDeleteZStream(z_stream_s* stream);

// The zlib interface version the streams are initialised with.
inline constexpr char k_zlib_version[] = "1.1.3";
