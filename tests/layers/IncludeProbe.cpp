// Compiled alone against one folder's include root: it builds only when that
// folder may include the header named by TARN_PROBE_HEADER.
#include TARN_PROBE_HEADER
