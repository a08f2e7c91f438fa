#pragma once

class KcCaptureNetworkDevice;

// Readies a server to host on the capture device as tests and benchmarks
// need it: the device offers a "UDP" protocol, and the query kit answers on
// the loopback, on a port the system picks.
void KHostOnLoopback(KcCaptureNetworkDevice& device);
