// Compiled, never run, by the tests of this folder. As it stands the table
// compiles; each MISMATCH_* switch adds one entry whose type tag does not
// match its variable, which must stop the compile with the table's message.
#include "engine/utils/Class.h"
#include "engine/utils/Object.h"

class KcTagSubject : public KcObject
{
    KM_DECLARE_CLASS(KcTagSubject);
    KM_DECLARE_PROPERTIES()

    static float m_scale;
    static KcArray<KcString> m_folders;

    int m_count = 0;
    unsigned m_target = 0;
    KcArray<int> m_counts;
    KcGenericVector<float> m_offset;
};

float KcTagSubject::m_scale = 1.0f;
KcArray<KcString> KcTagSubject::m_folders;

KM_DEFINE_CLASS(KcTagSubject, KcObject);
KM_BEGIN_PROPERTIES(KcTagSubject)
#if defined(MISMATCH_MEMBER_SCALAR)
KM_PROPERTY(KcTagSubject, m_count, "wrong", KtFloat, 3),
#elif defined(MISMATCH_MEMBER_SIGN)
KM_PROPERTY(KcTagSubject, m_target, "wrong", KtInt, 3),
#elif defined(MISMATCH_MEMBER_SCALAR_AS_ARRAY)
KM_PROPERTY(KcTagSubject, m_count, "wrong", KtIntArray, 3),
#elif defined(MISMATCH_MEMBER_ARRAY_ELEMENT)
KM_PROPERTY(KcTagSubject, m_counts, "wrong", KtFloatArray, 3),
#elif defined(MISMATCH_MEMBER_DOUBLE_VECTOR)
KM_PROPERTY(KcTagSubject, m_offset, "wrong", KtDoubleVector, 3),
#elif defined(MISMATCH_MEMBER_NO_STORAGE)
KM_PROPERTY(KcTagSubject, m_count, "wrong", KtEmpty, 3),
#elif defined(MISMATCH_STATIC_SCALAR)
KM_STATIC_PROPERTY(KcTagSubject::m_scale, "wrong", KtInt),
#elif defined(MISMATCH_STATIC_ARRAY_AS_SCALAR)
KM_STATIC_PROPERTY(KcTagSubject::m_folders, "wrong", KtString),
#endif
    KM_PROPERTY(KcTagSubject, m_count, "count", KtInt, 3), KM_PROPERTY(KcTagSubject, m_target, "target", KtOID, 3),
    KM_PROPERTY(KcTagSubject, m_counts, "counts", KtIntArray, 3),
    KM_PROPERTY(KcTagSubject, m_offset, "offset", KtVector, 3),
    KM_STATIC_PROPERTY(KcTagSubject::m_scale, "scale", KtFloat),
    KM_STATIC_PROPERTY(KcTagSubject::m_folders, "folders", KtStringArray), KM_END_PROPERTIES(KcTagSubject, KcObject);
