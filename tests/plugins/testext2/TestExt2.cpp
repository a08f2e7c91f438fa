#include "engine/utils/Message.h"
#include "engine/utils/Object.h"

// A message class that exists only while this library is loaded.
class KmTestPing : public KmBase
{
    KM_DECLARE_MESSAGE(KmTestPing);
};

KM_DEFINE_MESSAGE(KmTestPing, "KmBase", 0x7E0001);

// A plain class, so the library has something to create.
class TestOther : public KcObject
{
    KM_DECLARE_CLASS(TestOther);
};

KM_DEFINE_CLASS(TestOther, KcObject);
