#pragma once

#include "engine/utils/Debug.h"
#include "engine/utils/Message.h"

// The wire form of a multiplayer message, shared by every transport: what
// the message's own Serialise stores, framed by the transport with the id.

// True for the ids of the multiplayer message set, the only ones a message
// may be read from the wire as; the network device's own control messages
// come only from the local device.
bool KIsWireMessageID(unsigned id);
// The message with that id read from count bytes, or null: an id outside the
// set, a read that signalled an error, or a whole byte left unread drops it
// with a trace, which a peer's run of refusals, when given, makes once per
// run. An error the read signalled stays recorded.
KcPtr<KmBase> KReadWireMessage(unsigned id, const unsigned char* bytes, unsigned count,
                               KcRefusalRun* refusals = nullptr);
