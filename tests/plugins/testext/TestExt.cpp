#include "engine/utils/Object.h"

// A base with one property of its own.
class TestBase : public KcObject
{
    KM_DECLARE_CLASS(TestBase);
    KM_DECLARE_PROPERTIES()

protected:
    int m_level = 1;
};

// Counts the messages it receives, so that tests can see delivery through
// its properties alone.
class TestDerived : public TestBase
{
    KM_DECLARE_CLASS(TestDerived);
    KM_DECLARE_PROPERTIES()

    void OnMessage(KcPtr<KmBase> message) override;

private:
    int m_messages = 0;
    int m_last_message = 0;
};

// Defined first, so the class registers before its base.
KM_DEFINE_CLASS(TestDerived, TestBase);
KM_BEGIN_PROPERTIES(TestDerived)
KM_PROPERTY(TestDerived, m_messages, "messages", KtInt, KcClass::property_readable),
    KM_PROPERTY(TestDerived, m_last_message, "last_message", KtInt, KcClass::property_readable),
    KM_END_PROPERTIES(TestDerived, TestBase);

KM_DEFINE_CLASS(TestBase, KcObject);
KM_BEGIN_PROPERTIES(TestBase)
KM_PROPERTY(TestBase, m_level, "level", KtInt, KcClass::property_readable | KcClass::property_writable),
    KM_END_PROPERTIES(TestBase, KcObject);

void TestDerived::OnMessage(KcPtr<KmBase> message)
{
    ++m_messages;
    m_last_message = static_cast<int>(message->ID());
}

// Looked up by name through the dynamic library.
extern "C" int TestExtAnswer()
{
    return 42;
}
