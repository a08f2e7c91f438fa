#pragma once

class KcCaptureNetworkDevice;

// Readies a server to host on the capture device as tests and benchmarks
// need it: the device offers a "UDP" protocol, and the query kit answers on
// the loopback, on a port the system picks.
void KHostOnLoopback(KcCaptureNetworkDevice& device);

class KcServer;
class KiSim;

// The player joins the server, is in the game at once and makes a sim of
// the template, sent in the wire form of one made here; the server's proxy,
// its player sim when the server counts it one, or null.
KiSim* KEnterFlying(KcCaptureNetworkDevice& device, KcServer& server, unsigned char player, const char* template_url);
