#include "engine/utils/Object.h"

#include <cstdint>

#include "engine/resources/File.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"

// The INI half of KcObject: properties and modifiers from INI sections, and
// objects made from INI templates.

namespace
{
constexpr int no_index = -1;

// How many values a key holding key_values texts gives a property of the
// type. Vectors and colours take their default when the key has none; types
// that INI files do not set take nothing.
unsigned INIValueCount(KeType type, unsigned key_values)
{
    switch (type) {
    case KtInt:
    case KtFloat:
    case KtBool:
    case KtString: return key_values > 0 ? 1 : 0;
    case KtVector:
    case KtColour: return 1;
    case KtIntArray:
    case KtFloatArray:
    case KtStringArray:
    case KtVectorArray:
    case KtColourArray: return key_values;
    default: return 0;
    }
}

// Text index of the key as a value of the type; a vector or colour that is
// missing or does not parse is zero or white.
KcValue INIValue(const KcINIFile& ini, const KcString& section, const KcString& key, const KcINIFile::Values& texts,
                 KeType type, unsigned index)
{
    switch (type) {
    case KtInt: return KcValue(texts[index].ToInt());
    case KtFloat: return KcValue(texts[index].ToFloat());
    case KtBool: return KcValue(texts[index].ToInt() != 0);
    case KtString: return KcValue(texts[index]);
    case KtVector: return KcValue(ini.NumberedVector(section, key, index, KcGenericVector<float>(0.0f, 0.0f, 0.0f)));
    case KtColour: return KcValue(ini.NumberedColour(section, key, index, KcColour::White()));
    default: return KcValue();
    }
}

// Empty when the key is missing or has no value.
KcString FirstText(const KcINIFile::KeyTable& keys, const KcString& name)
{
    const KcMapKey<KcString> key(name);
    if (!keys.Contains(key)) {
        return KcString();
    }
    const KcINIFile::Values& texts = keys.Lookup(key);
    return texts.Count() > 0 ? texts[0] : KcString();
}

char InverseOperator(char op)
{
    switch (op) {
    case '*': return '/';
    case '/': return '*';
    case '+': return '-';
    case '-': return '+';
    default: return 0;
    }
}

// Integers are worked in 64 bits and wrap back into 32, so that no operand
// overflows or traps the division.
template<class T, class Wide>
bool ApplyOperator(T& value, char op, T operand)
{
    const Wide a = value;
    const Wide b = operand;
    switch (op) {
    case '*': value = static_cast<T>(a * b); return true;
    case '/':
        if (b == Wide(0)) {
            return false;
        }
        value = static_cast<T>(a / b);
        return true;
    case '+': value = static_cast<T>(a + b); return true;
    case '-': value = static_cast<T>(a - b); return true;
    default: return false;
    }
}

// The modifier text applied to the value, or undone; false when it changes
// nothing.
bool Modify(KcValue& value, KeType type, const KcString& text, bool remove)
{
    const char op = remove ? InverseOperator(text.GetAt(0)) : text.GetAt(0);
    const KcString operand = text.Mid(1, text.Length());
    switch (type) {
    case KtInt: {
        int number = value.Int();
        if (!ApplyOperator<int, std::int64_t>(number, op, operand.ToInt())) {
            return false;
        }
        value = number;
        return true;
    }
    case KtFloat: {
        float number = value.Float();
        if (!ApplyOperator<float, float>(number, op, operand.ToFloat())) {
            return false;
        }
        value = number;
        return true;
    }
    case KtBool:
        if (text != "1" && text != "0") {
            return false;
        }
        value = (text == "1") != remove;
        return true;
    default: return false;
    }
}

// A derived entry hides a base entry of the same name and comes first; the
// name reaches only that one, which must not be changed twice.
bool IsHidden(const KcList<KcObject::sPropertyInfo>& descriptions, const KcList<KcObject::sPropertyInfo>::sNode* node)
{
    for (auto* earlier = descriptions.Head(); earlier != node; earlier = earlier->m_p_next) {
        if (earlier->m_value.m_name == node->m_value.m_name) {
            return true;
        }
    }
    return false;
}
}  // namespace

void KcObject::ReadProperties(const KcINIFile& ini, const KcString& section)
{
    if (!ini.ContainsSection(section)) {
        return;
    }
    const KcINIFile::KeyTable& keys = ini.Sections().Lookup(section);
    m_notifications_enabled = false;
    for (const KcClass::sPropertyMap* map = PropertyMap(); map; map = map->m_p_base) {
        for (unsigned i = 0; i < map->m_count; ++i) {
            const sEntry& entry = map->m_p_entries[i];
            const KcMapKey<KcString> key(entry.m_name);
            if (entry.IsWritable() && !entry.IsStatic() && keys.Contains(key)) {
                WriteINIEntry(this, ini, section, entry, keys.Lookup(key));
            }
        }
    }
    OnPropertiesChanged();
    m_notifications_enabled = true;
}

void KcObject::ReadModifiers(const KcINIFile& ini, const KcString& section)
{
    ApplyModifiers(ini, section, false);
}

void KcObject::RemoveModifiers(const KcINIFile& ini, const KcString& section)
{
    ApplyModifiers(ini, section, true);
}

KcObject* KcObject::Create(const KcString& url)
{
    KiFile* file = KcResourceManager::Instance().FindFile(url);
    if (!file) {
        return nullptr;
    }
    KcINIFile ini;
    ini.Load(file);
    delete file;
    const KcString class_name = ini.String("Class", "name", KcString());
    KcRegistry& registry = KcRegistry::Instance();
    if (class_name.IsEmpty() || !registry.IsClass(class_name)) {
        return nullptr;
    }
    KcObject* object = registry.CreateInstance(class_name);
    if (object) {
        object->ReadProperties(ini, "Properties");
    }
    return object;
}

void KcObject::ApplyModifiers(const KcINIFile& ini, const KcString& section, bool remove)
{
    if (!ini.ContainsSection(section)) {
        return;
    }
    const KcINIFile::KeyTable& keys = ini.Sections().Lookup(section);
    m_notifications_enabled = false;
    const KcList<sPropertyInfo> descriptions = PropertyDescriptions();
    for (auto* node = descriptions.Head(); node; node = node->m_p_next) {
        const sPropertyInfo& info = node->m_value;
        const KcString text = FirstText(keys, info.m_name);
        if (!(info.m_flags & KcClass::property_writable) || text.IsEmpty() || IsHidden(descriptions, node)) {
            continue;
        }
        KcValue value = Property(info.m_name);
        if (Modify(value, info.m_type, text, remove)) {
            SetProperty(info.m_name, value);
        }
    }
    m_notifications_enabled = true;
}

void KcObject::WriteINIEntry(KcObject* object, const KcINIFile& ini, const KcString& section, const sEntry& entry,
                             const KcINIFile::Values& texts)
{
    const KeType type = KStoredType(entry.m_type);
    const unsigned count = INIValueCount(entry.m_type, texts.Count());
    for (unsigned i = 0; i < count; ++i) {
        const KcValue value = INIValue(ini, section, entry.m_name, texts, type, i);
        const int index = KIsArrayType(entry.m_type) ? static_cast<int>(i) : no_index;
        if (entry.IsStatic()) {
            WriteStaticProperty(value, entry.m_type, entry.m_p_static_address, index);
        } else if (object) {
            WriteProperty(*object, value, entry.m_type, entry.m_member_offset, index);
        }
    }
}
