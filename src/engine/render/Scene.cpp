/*
 * Reads a text scene file into trees of objects, nulls, lights and cameras with their motions and
 * envelopes. Load takes the whole file into memory, and ReadKeywords walks it word by word,
 * calling the parser that a shared table holds for a known keyword. The parsers read on from the
 * same cursor, m_position, into the scene or into m_current, the element added last. Elements are
 * numbered from 1 in file order so that ParentObject can link them by number. m_roots owns the
 * trees, while m_pending_children owns elements whose parent has not been read yet.
 */
#include "engine/render/Scene.h"

#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"

#include <memory>
#include <new>

// Shared by all scenes and filled by the first one constructed.
KcMap<KcString, KcScene::tParser> KcScene::m_keyword_parsers;

namespace
{

const KcString& EnvelopeMarker()
{
    static const KcString marker("(envelope)");
    return marker;
}

const KcString& EndBehaviourKeyword()
{
    static const KcString keyword("EndBehavior");
    return keyword;
}

KcNestedStatisticTimer& SceneLoadTimer()
{
    static KcNestedStatisticTimer timer("LWS file load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Element by element rather than through each element's destructor, so that
// a deep tree does not deepen the stack.
void DeleteElements(KcList<KcScene::sNull*>& elements)
{
    KcArray<KcScene::sNull*> doomed;
    for (auto* node = elements.Head(); node; node = node->m_p_next) {
        doomed.Add(node->m_value);
    }
    // The list is emptied before anything is deleted, so it never holds a pointer to a dead
    // element.
    elements.RemoveAll();
    while (doomed.Count() != 0) {
        KcScene::sNull* element = doomed[doomed.Count() - 1];
        doomed.RemoveAt(doomed.Count() - 1);
        for (auto* node = element->m_children.Head(); node; node = node->m_p_next) {
            doomed.Add(node->m_value);
        }
        // The children are already on the doomed list. Emptying this list keeps the element's
        // destructor from deleting them a second time.
        element->m_children.RemoveAll();
        delete element;
    }
}

// Pushes the elements so that the first is popped first.
void PushReversed(KcArray<KcScene::sNull*>& stack, const KcList<KcScene::sNull*>& elements)
{
    for (auto* node = elements.Tail(); node; node = node->m_p_previous) {
        stack.Add(node->m_value);
    }
}

// Only the element being described is ever moved, and it was the last one
// added to its list: searched from the tail, a file of many elements is not
// read in quadratic time.
void RemoveFromList(KcList<KcScene::sNull*>& list, KcScene::sNull* element)
{
    for (auto* node = list.Tail(); node; node = node->m_p_previous) {
        if (node->m_value == element) {
            list.Remove(node);
            return;
        }
    }
}

// The file's end behaviour codes: 0 oscillates, 1 holds, 2 repeats.
bool ExtendModeFromEndBehaviour(int code, eKeyExtendMode& mode)
{
    static const eKeyExtendMode modes[] = {EXTEND_OSCILLATE, EXTEND_HOLD, EXTEND_REPEAT};
    // A code outside the table signals an error and leaves the mode untouched.
    if (code < 0 || code > 2) {
        KDebugSignalError(error_scene_bad_value);
        return false;
    }
    mode = modes[code];
    return true;
}
}  // namespace

KcScene::sNull::sNull() : sNull(type_null) {}

KcScene::sNull::sNull(eElementType type) : m_type(type) {}

KcScene::sNull::~sNull()
{
    // Deleting an element takes its whole subtree with it, so an element that is to survive must
    // be detached first.
    DeleteElements(m_children);
}

KcScene::KcScene()
    : m_text(nullptr), m_size(0), m_position(0), m_element_count(0), m_current(nullptr), m_frames_per_second(0),
      m_first_frame(0), m_last_frame(0), m_start_time(0), m_end_time(0)
{
    MakeKeywordTableAvailable();
}

KcScene::~KcScene()
{
    DeleteRoots();
    DeletePending();
}

// Each keyword reads its values into the current element or the scene; a
// keyword for another kind of element than the current one reads nothing.
void KcScene::MakeKeywordTableAvailable()
{
    // A filled table means an earlier scene has done the work.
    if (m_keyword_parsers.Count() != 0) {
        return;
    }
    static const struct
    {
        const char* m_keyword;
        tParser m_parser;
    } table[] = {
        {"ParentObject", [](KcScene& scene) { return scene.ParseParentObject(); }},
        {"LoadObject", [](KcScene& scene) { return scene.AddNamedElement<sObject>(); }},
        {"AddNullObject", [](KcScene& scene) { return scene.AddNamedElement<sNull>(); }},
        {"ObjectMotion",
         [](KcScene& scene) { return !scene.m_current || scene.GetMotionTrack(scene.m_current->m_motion); }},
        {"ObjDissolve",
         [](KcScene& scene) { return !scene.m_current || scene.GetEnvelope(scene.m_current->m_dissolve); }},
        {"PivotPoint",
         [](KcScene& scene) {
             KcGenericVector<float> pivot;
             if (scene.m_current && scene.GetVector(pivot)) {
                 // The motion is moved the opposite way to the pivot: (1, 2, 3) offsets it by (-1,
                 // -2, -3).
                 scene.m_current->m_motion.Offset(-pivot);
             }
             return true;
         }},
        {"FramesPerSecond", [](KcScene& scene) { return scene.GetFloat(scene.m_frames_per_second); }},
        {"FirstFrame", [](KcScene& scene) { return scene.GetNat(scene.m_first_frame); }},
        {"LastFrame", [](KcScene& scene) { return scene.GetNat(scene.m_last_frame); }},
        {"CameraMotion",
         [](KcScene& scene) {
             // The motion keyword itself creates the camera, which takes an element number like
             // the other kinds.
             scene.AddNewElement(new sCamera);
             return scene.GetMotionTrack(scene.m_current->m_motion);
         }},
        {"TargetObject",
         [](KcScene& scene) {
             // The number is read past and kept nowhere.
             int target = 0;
             return scene.GetInt(target);
         }},
        {"ZoomFactor",
         [](KcScene& scene) { return !scene.CurrentCamera() || scene.GetFloat(scene.CurrentCamera()->m_zoom_factor); }},
        {"AddLight",
         [](KcScene& scene) {
             scene.AddNewElement(new sLight);
             return true;
         }},
        {"LightName",
         [](KcScene& scene) { return !scene.CurrentLight() || scene.GetString(scene.CurrentLight()->m_name); }},
        {"LightMotion",
         [](KcScene& scene) { return !scene.CurrentLight() || scene.GetMotionTrack(scene.CurrentLight()->m_motion); }},
        {"LightColor", [](KcScene& scene) { return scene.ParseLightColour(); }},
        {"LgtIntensity", &KcScene::ReadLightEnvelope<&sLight::m_intensity>},
        {"LightType", [](KcScene& scene) { return scene.ParseLightType(); }},
        {"LightFalloff", &KcScene::ReadLightSwitch<&sLight::m_falloff>},
        {"LightRange", &KcScene::ReadLightEnvelope<&sLight::m_range>},
        {"ConeAngle", &KcScene::ReadLightEnvelope<&sLight::m_cone_angle>},
        {"EdgeAngle", &KcScene::ReadLightEnvelope<&sLight::m_edge_angle>},
        {"LensFlare", &KcScene::ReadLightSwitch<&sLight::m_lens_flare>},
        {"FlareIntensity", &KcScene::ReadLightEnvelope<&sLight::m_flare_intensity>},
        {"FlareDissolve", &KcScene::ReadLightEnvelope<&sLight::m_flare_dissolve>},
        {"LensFlareFade", [](KcScene& scene) { return scene.ParseLensFlareFade(); }},
        {"FlareNominalDistance", &KcScene::ReadLightFloat<&sLight::m_flare_nominal_distance>},
        {"LensFlareOptions", [](KcScene& scene) { return scene.ParseLensFlareOptions(); }},
        {"FlareStarFilter", [](KcScene& scene) { return scene.ParseFlareStarFilter(); }},
        {"FlareDistortFactor", &KcScene::ReadLightFloat<&sLight::m_flare_distort_factor>},
        {"FlareRandStreakInt", &KcScene::ReadLightFloat<&sLight::m_flare_rand_streak_intensity>},
        {"FlareRandStreakDens", &KcScene::ReadLightFloat<&sLight::m_flare_rand_streak_density>},
        {"FlareRandStreakSharp", &KcScene::ReadLightFloat<&sLight::m_flare_rand_streak_sharpness>},
        {"Plugin", [](KcScene& scene) { return scene.ParsePlugin(); }},
    };
    for (const auto& entry : table) {
        m_keyword_parsers[KcString(entry.m_keyword)] = entry.m_parser;
    }
}

void KcScene::DeleteRoots()
{
    DeleteElements(m_roots);
}

// Children waiting for a parent that never came belong to no tree.
void KcScene::DeletePending()
{
    // A waiting element has left m_roots, so DeleteRoots does not reach it and it is deleted here
    // alone.
    for (auto* node = m_pending_children.FirstNode(); node; node = m_pending_children.NextNode(node)) {
        DeleteElements(node->m_value);
    }
    m_pending_children.RemoveAll();
}

void KcScene::DetachRoots()
{
    // Empties the list without deleting anything: whoever calls this must already hold the
    // elements and takes over deleting them.
    m_roots.RemoveAll();
}

void KcScene::ResetReading()
{
    m_position = 0;
    m_element_count = 0;
    m_current = nullptr;
    // Forgets the roots without deleting them, so DeleteRoots has to come first, as it does in
    // Load.
    m_roots.RemoveAll();
    m_elements.Clear(true);
    m_elements.Add(nullptr);  // numbers start at 1
    DeletePending();
    m_frames_per_second = 0;
    m_first_frame = 0;
    m_last_frame = 0;
}

bool KcScene::Load(const KcString& name)
{
    KcNestedTimerScope timing(SceneLoadTimer());
    // The old scene goes before the file is looked for, so a missing file leaves an empty scene
    // and not the previous one.
    DeleteRoots();
    m_frames_per_second = 0;
    m_first_frame = 0;
    m_last_frame = 0;
    m_start_time = 0;
    m_end_time = 0;

    std::unique_ptr<KiFile> file(KcResourceManager::Instance().FindFile(name));
    if (!file) {
        return false;
    }
    const unsigned size = file->Size();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size ? size : 1]);
    const bool read = buffer && file->Read(buffer.get(), size);
    file->Close();
    file.reset();

    ResetReading();
    // The text is borrowed from the local buffer. The pointer is cleared again below, before the
    // buffer is freed on return.
    m_text = buffer.get();
    // A failed allocation or read counts as an empty text: the scene has no elements, and the
    // result is still true. False means that the file was not found.
    m_size = read ? size : 0;
    ReadKeywords();
    m_text = nullptr;
    m_size = 0;
    DeletePending();
    // Drops the number table, which does not own the elements; they live on in the trees under
    // m_roots.
    m_elements.Clear(true);
    // Worked out after the reading, so the order of the frame range and the frame rate in the file
    // does not matter here.
    m_start_time = FrameTime(m_first_frame);
    m_end_time = FrameTime(m_last_frame);
    return true;
}

void KcScene::ReadKeywords()
{
    while (m_position < m_size) {
        const KcString token = GetToken();
        // An empty token comes only at the end of the text.
        if (token.Length() == 0) {
            return;
        }
        tParser parser = nullptr;
        // An unknown word is passed over, and with it, one at a time, the values behind it. A
        // parser that returns false ends the reading, but what has been read so far is kept.
        if (m_keyword_parsers.Find(token, parser) && !parser(*this)) {
            return;
        }
    }
}

// Walks depth first with its own stack, a parent before its children, and returns the first match:
// roots A with child C, then B, are visited as A, C, B. Null means that no element has the name;
// elements still waiting for a parent are not searched.
KcScene::sNull* KcScene::FindElement(const KcString& name) const
{
    KcArray<sNull*> stack;
    PushReversed(stack, m_roots);
    while (stack.Count() != 0) {
        sNull* element = stack[stack.Count() - 1];
        stack.RemoveAt(stack.Count() - 1);
        if (element->m_name == name) {
            return element;
        }
        PushReversed(stack, element->m_children);
    }
    return nullptr;
}

// Tells whether any text is left after the gap, which callers use to detect the end.
bool KcScene::SkipSeparators()
{
    while (m_position < m_size && IsSeparator(m_text[m_position])) {
        ++m_position;
    }
    return m_position < m_size;
}

// Returns the next run of characters between separators and leaves the cursor just behind it. At
// the end of the text the result is empty, not an error.
KcString KcScene::GetToken()
{
    SkipSeparators();
    const unsigned start = m_position;
    while (m_position < m_size && !IsSeparator(m_text[m_position])) {
        ++m_position;
    }
    return KcString(m_text + start, m_position - start);
}

bool KcScene::GetString(KcString& out)
{
    out = GetToken();
    return true;
}

// Succeeds even at the end of the text, so a loop that reads a counted number of records has to
// test for remaining text itself.
bool KcScene::GetInt(int& out)
{
    out = GetToken().ToInt();
    return true;
}

bool KcScene::GetNat(unsigned& out)
{
    int value = 0;
    GetInt(value);
    // Zero is accepted. A negative number leaves the output unchanged and, through the parser's
    // false, stops the reading of the file.
    if (value < 0) {
        KDebugSignalError(error_scene_bad_value);
        return false;
    }
    out = static_cast<unsigned>(value);
    return true;
}

bool KcScene::GetFloat(float& out)
{
    out = GetToken().ToFloat();
    return true;
}

bool KcScene::GetVector(KcGenericVector<float>& out)
{
    return GetFloat(out.x) && GetFloat(out.y) && GetFloat(out.z);
}

// Takes the rest of the line, so a name may contain spaces. The gap skipped first includes line
// ends: if nothing follows the keyword, the next line that has text is taken.
bool KcScene::GetName(KcString& out)
{
    if (!SkipSeparators()) {
        return false;
    }
    const unsigned start = m_position;
    while (m_position < m_size && !IsLineEnd(m_text[m_position])) {
        ++m_position;
    }
    out = KcString(m_text + start, m_position - start);
    if (out.Length() == 0) {
        KDebugSignalError(error_scene_bad_value);
        return false;
    }
    return true;
}

// Converts a frame number to seconds: frame 45 at 30 frames per second is 1.5. Keys are converted
// as they are read, so the file has to give its frame rate before its motions and envelopes.
float KcScene::FrameTime(unsigned frame) const
{
    // Without a positive frame rate a frame has no time: it is taken as 0.
    return m_frames_per_second > 0 ? static_cast<float>(frame) / m_frames_per_second : 0;
}

// Accepts two forms. A plain number becomes a single key at time 0; the marker announces a channel
// count, a key count, the keys and an end behaviour.
bool KcScene::GetEnvelope(KcEnvelope& out)
{
    KcString text;
    if (!GetName(text)) {
        return false;
    }
    if (!(text == EnvelopeMarker())) {
        out.AddKeyframe(0, text.ToFloat(), false);
        return true;
    }
    int channels = 0;
    unsigned keys = 0;
    // The channel count is read to move the cursor past it and has no other use.
    if (!GetInt(channels) || !GetNat(keys)) {
        return false;
    }
    KtKeyframeBatch<KcEnvelope> batch(out);
    for (unsigned i = 0; i < keys; ++i) {
        if (!SkipSeparators()) {
            return false;  // a count beyond the data would spin through empty keys
        }
        float value = 0, tension = 0, continuity = 0, bias = 0;
        unsigned frame = 0;
        int linear = 0;
        if (!GetFloat(value) || !GetNat(frame) || !GetInt(linear) || !GetFloat(tension) || !GetFloat(continuity) ||
            !GetFloat(bias)) {
            return false;
        }
        // The file's flag marks a linear key, while the batch is passed the opposite: 0 becomes
        // true.
        batch.Add(FrameTime(frame), value, linear == 0, tension, continuity, bias);
    }
    eKeyExtendMode mode = EXTEND_HOLD;
    int code = 0;
    // The marked form must close with an end behaviour and a known code; anything else stops the
    // reading of the file.
    if (!(GetToken() == EndBehaviourKeyword()) || !GetInt(code) || !ExtendModeFromEndBehaviour(code, mode)) {
        return false;
    }
    out.SetExtendMode(mode);
    return true;
}

// Reads a label line, a channel count and a key count, then 14 values for each key: position,
// rotation and scale with three each, the frame, the linear flag, tension, continuity and bias.
// The label and the channel count are not kept.
bool KcScene::GetMotionTrack(KcMotionTrack& out)
{
    KcString label;
    int channels = 0;
    unsigned keys = 0;
    if (!GetName(label) || !GetInt(channels) || !GetNat(keys)) {
        return false;
    }
    KtKeyframeBatch<KcMotionTrack> batch(out);
    for (unsigned i = 0; i < keys; ++i) {
        // Stops a key count larger than the data from adding keys made of empty tokens.
        if (!SkipSeparators()) {
            return false;
        }
        KcGenericVector<float> position, rotation, scale;
        float tension = 0, continuity = 0, bias = 0;
        unsigned frame = 0;
        int linear = 0;
        if (!GetVector(position) || !GetVector(rotation) || !GetVector(scale) || !GetNat(frame) || !GetInt(linear) ||
            !GetFloat(tension) || !GetFloat(continuity) || !GetFloat(bias)) {
            return false;
        }
        // Rotations are in degrees in the file and in radians in the track: 180 becomes pi.
        batch.Add(FrameTime(frame), position, rotation * KMathDegreesToRadians, scale, linear == 0, tension, continuity,
                  bias);
    }
    eKeyExtendMode mode = EXTEND_HOLD;
    int code = 0;
    if (!(GetToken() == EndBehaviourKeyword()) || !GetInt(code) || !ExtendModeFromEndBehaviour(code, mode)) {
        return false;
    }
    out.SetExtendMode(mode);
    return true;
}

// Makes the element current, gives it the next number and places it among the roots, where it
// stays unless a ParentObject line moves it. Index and number agree because entry 0 of m_elements
// is a null placeholder. The scene owns the element from here on.
void KcScene::AddNewElement(sNull* element)
{
    m_current = element;
    ++m_element_count;
    m_elements.Add(element);
    m_roots.AddTail(element);
    KcList<sNull*> waiting;
    // Adopts the elements that named this number too early: if element 2 asked for parent 5, it
    // waits under 5 until the fifth element arrives here.
    if (!m_pending_children.Find(m_element_count, waiting)) {
        return;
    }
    for (auto* node = waiting.Head(); node; node = node->m_p_next) {
        element->m_children.AddTail(node->m_value);
        node->m_value->m_p_parent = element;
        // Zero marks the child as no longer waiting; together with the parent pointer it tells
        // Detach which list holds it.
        node->m_value->m_pending_parent = 0;
    }
    // The children now belong to the element: only the entry goes.
    m_pending_children.Lookup(m_element_count).RemoveAll();
    m_pending_children.Remove(m_element_count);
}

// An element is in exactly one list: its parent's children, the waiting list of a number, or the
// roots. The two fields tell which. Afterwards it is in none, so the caller must put it into a new
// list or nobody will delete it.
void KcScene::Detach(sNull* element)
{
    if (element->m_p_parent) {
        RemoveFromList(element->m_p_parent->m_children, element);
    } else if (element->m_pending_parent) {
        RemoveFromList(m_pending_children.Lookup(element->m_pending_parent), element);
    } else {
        RemoveFromList(m_roots, element);
    }
    element->m_p_parent = nullptr;
    element->m_pending_parent = 0;
}

// Tells whether the candidate is the element or lies below it, by climbing the candidate's
// parents. In a chain A, B, C, with A on top, C is within A but A is not within C.
bool KcScene::IsWithin(const sNull* candidate, const sNull* element)
{
    // A new element has nothing below it: no walk up a long chain.
    if (candidate == element || element->m_children.Count() == 0) {
        return candidate == element;
    }
    for (; candidate; candidate = candidate->m_p_parent) {
        if (candidate == element) {
            return true;
        }
    }
    return false;
}

// Null when the current element is of another kind. The type tag is what makes the cast valid, so
// an element must be created with the tag of its own class.
KcScene::sLight* KcScene::CurrentLight() const
{
    return m_current && m_current->m_type == type_light ? static_cast<sLight*>(m_current) : nullptr;
}

KcScene::sCamera* KcScene::CurrentCamera() const
{
    return m_current && m_current->m_type == type_camera ? static_cast<sCamera*>(m_current) : nullptr;
}

template<class tElement>
bool KcScene::AddNamedElement()
{
    KcString name;
    // The name is read before the element is allocated, so a failure leaves nothing to free.
    if (!GetName(name)) {
        return false;
    }
    tElement* element = new tElement;
    element->m_name = name;
    AddNewElement(element);
    return true;
}

// The light's field is a template argument, so each instance is a plain function that fits the
// keyword table, and one body serves many keywords.
template<KcEnvelope KcScene::sLight::*member>
bool KcScene::ReadLightEnvelope(KcScene& scene)
{
    sLight* light = scene.CurrentLight();
    return !light || scene.GetEnvelope(light->*member);
}

template<bool KcScene::sLight::*member>
bool KcScene::ReadLightSwitch(KcScene& scene)
{
    if (sLight* light = scene.CurrentLight()) {
        int value = 0;
        scene.GetInt(value);
        // Any value other than 0 switches the option on.
        light->*member = value != 0;
    }
    return true;
}

template<float KcScene::sLight::*member>
bool KcScene::ReadLightFloat(KcScene& scene)
{
    sLight* light = scene.CurrentLight();
    return !light || scene.GetFloat(light->*member);
}

// Number 0, the element itself or one of its descendants as the parent would
// break the tree: such a line leaves the element where it is.
bool KcScene::ParseParentObject()
{
    unsigned parent = 0;
    if (!GetNat(parent)) {
        return false;
    }
    // Parent 0 is ruled out before the lookup, which would give the null placeholder. The descent
    // test stops loops: element 1 names 2 and waits, element 2 adopts it on arrival, and if 2 then
    // names 1, the line is ignored.
    if (!m_current || parent == 0 || (parent <= m_element_count && IsWithin(m_elements[parent], m_current))) {
        return true;
    }
    // Taken out of the old list before it enters the new one, because an element in two lists
    // would be deleted twice.
    Detach(m_current);
    // A number not yet reached is a forward reference: the element waits under it until
    // AddNewElement hands out that number. If that never happens, DeletePending destroys it at the
    // end of Load.
    if (parent > m_element_count) {
        m_pending_children[parent].AddTail(m_current);
        m_current->m_pending_parent = parent;
    } else {
        m_elements[parent]->m_children.AddTail(m_current);
        m_current->m_p_parent = m_elements[parent];
    }
    return true;
}

bool KcScene::ParseLightColour()
{
    sLight* light = CurrentLight();
    if (!light) {
        return true;
    }
    for (float& component : light->m_colour) {
        int value = 0;
        GetInt(value);
        // Maps 0 to 255 onto 0 to 1, so 51 gives 0.2. Nothing is clamped: 510 gives 2.
        component = static_cast<float>(value) / 255;
    }
    return true;
}

bool KcScene::ParseLightType()
{
    sLight* light = CurrentLight();
    if (!light) {
        return true;
    }
    // File types 0 distant, 1 point, 2 spot.
    static const unsigned types[] = {2, 1, 3};
    int type = 0;
    GetInt(type);
    // Checked before the value is used as an index. Another type ends the reading of the file,
    // unlike a keyword that simply does not apply.
    if (type < 0 || type > 2) {
        return false;
    }
    // File types 0, 1 and 2 are stored as 2, 1 and 3.
    light->m_light_type = types[type];
    return true;
}

bool KcScene::ParseLensFlareFade()
{
    sLight* light = CurrentLight();
    if (light) {
        int value = 0;
        GetInt(value);
        for (unsigned i = 0; i < 4; ++i) {
            // Bits 1 to 4 go to entries 0 to 3, and bit 0 is left out: 6, binary 110, sets entries
            // 0 and 1.
            light->m_flare_fade[i] = (value >> (i + 1)) & 1;
        }
    }
    return true;
}

bool KcScene::ParseLensFlareOptions()
{
    sLight* light = CurrentLight();
    if (!light) {
        return true;
    }
    int value = 0;
    GetInt(value);
    const auto bit = [value](unsigned n) { return ((value >> n) & 1) != 0; };
    bool* options = light->m_flare_options;
    options[0] = bit(0);
    // Bit 5 works in reverse and counts only together with bit 0: a value of 1 sets options 0 and
    // 1, while 33 sets option 0 alone.
    options[1] = bit(0) && !bit(5);
    options[2] = bit(1);
    options[3] = bit(2);
    options[4] = bit(3);
    options[5] = bit(4);
    // Bits 6 and 7 change places on the way in: 64 sets option 7, and 128 sets option 6.
    options[6] = bit(7);
    options[7] = bit(6);
    options[8] = bit(8);
    options[9] = bit(9);
    return true;
}

bool KcScene::ParseFlareStarFilter()
{
    sLight* light = CurrentLight();
    if (light) {
        int value = 0;
        GetInt(value);
        // Held to 0 to 10 before the conversion to unsigned, which would turn -3 into a huge
        // number: -3 gives 0 and 12 gives 10.
        light->m_flare_star_filter = static_cast<unsigned>(value < 0 ? 0 : (value > 10 ? 10 : value));
    }
    return true;
}

// A morph gizmo plug-in names the object that the scene really shows.
bool KcScene::ParsePlugin()
{
    // With another kind of element the values stay unread, and ReadKeywords passes over them as
    // unknown words.
    if (!m_current || m_current->m_type != type_object) {
        return true;
    }
    // Two words stand before the plug-in's name and are skipped.
    GetToken();
    GetToken();
    if (!(GetToken() == "Morph_Gizmo_Render")) {
        return true;
    }
    if (!SkipSeparators()) {
        return true;
    }
    const unsigned start = m_position;
    while (m_position < m_size && !IsLineEnd(m_text[m_position])) {
        ++m_position;
    }
    // Replaces the name given by LoadObject with the rest of the line less its first character:
    // xTree gives Tree. SkipSeparators has just found at least one character here, so the length
    // cannot fall below 0.
    m_current->m_name = KcString(m_text + start + 1, m_position - start - 1);
    return true;
}
