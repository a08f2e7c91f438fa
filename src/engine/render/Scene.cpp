#include "engine/render/Scene.h"

#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"

#include <memory>
#include <new>

KcMap<KcString, KcScene::tParser> KcScene::m_keyword_parsers;

namespace
{
const float degrees_to_radians = 3.1415927f / 180;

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

KcNestedStatisticTimer& LoadTimer()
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
    elements.RemoveAll();
    while (doomed.Count() != 0) {
        KcScene::sNull* element = doomed[doomed.Count() - 1];
        doomed.RemoveAt(doomed.Count() - 1);
        for (auto* node = element->m_children.Head(); node; node = node->m_p_next) {
            doomed.Add(node->m_value);
        }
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

void KcScene::MakeKeywordTableAvailable()
{
    if (m_keyword_parsers.Count() != 0) {
        return;
    }
    static const struct
    {
        const char* m_keyword;
        tParser m_parser;
    } table[] = {
        {"ParentObject", &KcScene::ParseParentObject},
        {"LoadObject", &KcScene::ParseLoadObject},
        {"AddNullObject", &KcScene::ParseNullObject},
        {"ObjectMotion", &KcScene::ParseObjectMotion},
        {"ObjDissolve", &KcScene::ParseObjDissolve},
        {"PivotPoint", &KcScene::ParsePivotPoint},
        {"FramesPerSecond", &KcScene::ParseFramesPerSecond},
        {"FirstFrame", &KcScene::ParseFirstFrame},
        {"LastFrame", &KcScene::ParseLastFrame},
        {"CameraMotion", &KcScene::ParseCameraMotion},
        {"TargetObject", &KcScene::ParseTargetObject},
        {"ZoomFactor", &KcScene::ParseZoomFactor},
        {"AddLight", &KcScene::ParseAddLight},
        {"LightName", &KcScene::ParseLightName},
        {"LightMotion", &KcScene::ParseLightMotion},
        {"LightColor", &KcScene::ParseLightColour},
        {"LgtIntensity", &KcScene::ParseLightIntensity},
        {"LightType", &KcScene::ParseLightType},
        {"LightFalloff", &KcScene::ParseLightFalloff},
        {"LightRange", &KcScene::ParseLightRange},
        {"ConeAngle", &KcScene::ParseConeAngle},
        {"EdgeAngle", &KcScene::ParseEdgeAngle},
        {"LensFlare", &KcScene::ParseLensFlare},
        {"FlareIntensity", &KcScene::ParseFlareIntensity},
        {"FlareDissolve", &KcScene::ParseFlareDissolve},
        {"LensFlareFade", &KcScene::ParseLensFlareFade},
        {"FlareNominalDistance", &KcScene::ParseFlareNominalDistance},
        {"LensFlareOptions", &KcScene::ParseLensFlareOptions},
        {"FlareStarFilter", &KcScene::ParseFlareStarFilter},
        {"FlareDistortFactor", &KcScene::ParseFlareDistortFactor},
        {"FlareRandStreakInt", &KcScene::ParseFlareRandStreakInt},
        {"FlareRandStreakDens", &KcScene::ParseFlareRandStreakDens},
        {"FlareRandStreakSharp", &KcScene::ParseFlareRandStreakSharp},
        {"Plugin", &KcScene::ParsePlugin},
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
    for (auto* node = m_pending_children.FirstNode(); node; node = m_pending_children.NextNode(node)) {
        DeleteElements(node->m_value);
    }
    m_pending_children.RemoveAll();
}

void KcScene::DetachRoots()
{
    m_roots.RemoveAll();
}

void KcScene::ResetReading()
{
    m_position = 0;
    m_element_count = 0;
    m_current = nullptr;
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
    KcNestedTimerScope timing(LoadTimer());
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
    m_text = buffer.get();
    m_size = read ? size : 0;
    ReadKeywords();
    m_text = nullptr;
    m_size = 0;
    DeletePending();
    m_elements.Clear(true);
    m_start_time = FrameTime(m_first_frame);
    m_end_time = FrameTime(m_last_frame);
    return true;
}

void KcScene::ReadKeywords()
{
    while (m_position < m_size) {
        const KcString token = GetToken();
        if (token.Length() == 0) {
            return;
        }
        tParser parser = nullptr;
        if (m_keyword_parsers.Find(token, parser) && !(this->*parser)()) {
            return;
        }
    }
}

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

bool KcScene::SkipSeparators()
{
    while (m_position < m_size && IsSeparator(m_text[m_position])) {
        ++m_position;
    }
    return m_position < m_size;
}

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

bool KcScene::GetInt(int& out)
{
    out = GetToken().ToInt();
    return true;
}

bool KcScene::GetNat(unsigned& out)
{
    int value = 0;
    GetInt(value);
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

float KcScene::FrameTime(unsigned frame) const
{
    // Without a positive frame rate a frame has no time: it is taken as 0.
    return m_frames_per_second > 0 ? static_cast<float>(frame) / m_frames_per_second : 0;
}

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
    if (!GetInt(channels) || !GetNat(keys)) {
        return false;
    }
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
        out.AddKeyframe(FrameTime(frame), value, linear == 0, tension, continuity, bias);
    }
    eKeyExtendMode mode = EXTEND_HOLD;
    int code = 0;
    if (!(GetToken() == EndBehaviourKeyword()) || !GetInt(code) || !ExtendModeFromEndBehaviour(code, mode)) {
        return false;
    }
    out.SetExtendMode(mode);
    return true;
}

bool KcScene::GetMotionTrack(KcMotionTrack& out)
{
    KcString label;
    int channels = 0;
    unsigned keys = 0;
    if (!GetName(label) || !GetInt(channels) || !GetNat(keys)) {
        return false;
    }
    for (unsigned i = 0; i < keys; ++i) {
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
        out.AddKeyframe(FrameTime(frame), position, rotation * degrees_to_radians, scale, linear == 0, tension,
                        continuity, bias);
    }
    eKeyExtendMode mode = EXTEND_HOLD;
    int code = 0;
    if (!(GetToken() == EndBehaviourKeyword()) || !GetInt(code) || !ExtendModeFromEndBehaviour(code, mode)) {
        return false;
    }
    out.SetExtendMode(mode);
    return true;
}

void KcScene::AddNewElement(sNull* element)
{
    m_current = element;
    ++m_element_count;
    m_elements.Add(element);
    m_roots.AddTail(element);
    KcList<sNull*> waiting;
    if (!m_pending_children.Find(m_element_count, waiting)) {
        return;
    }
    for (auto* node = waiting.Head(); node; node = node->m_p_next) {
        element->m_children.AddTail(node->m_value);
        node->m_value->m_p_parent = element;
        node->m_value->m_pending_parent = 0;
    }
    // The children now belong to the element: only the entry goes.
    m_pending_children.Lookup(m_element_count).RemoveAll();
    m_pending_children.Remove(m_element_count);
}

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

KcScene::sLight* KcScene::CurrentLight() const
{
    return m_current && m_current->m_type == type_light ? static_cast<sLight*>(m_current) : nullptr;
}

// Number 0, the element itself or one of its descendants as the parent would
// break the tree: such a line leaves the element where it is.
bool KcScene::ParseParentObject()
{
    unsigned parent = 0;
    if (!GetNat(parent)) {
        return false;
    }
    if (!m_current || parent == 0 || (parent <= m_element_count && IsWithin(m_elements[parent], m_current))) {
        return true;
    }
    Detach(m_current);
    if (parent > m_element_count) {
        m_pending_children[parent].AddTail(m_current);
        m_current->m_pending_parent = parent;
    } else {
        m_elements[parent]->m_children.AddTail(m_current);
        m_current->m_p_parent = m_elements[parent];
    }
    return true;
}

bool KcScene::ParseLoadObject()
{
    KcString name;
    if (!GetName(name)) {
        return false;
    }
    sObject* element = new sObject;
    element->m_name = name;
    AddNewElement(element);
    return true;
}

bool KcScene::ParseNullObject()
{
    KcString name;
    if (!GetName(name)) {
        return false;
    }
    sNull* element = new sNull;
    element->m_name = name;
    AddNewElement(element);
    return true;
}

bool KcScene::ParseObjectMotion()
{
    return !m_current || GetMotionTrack(m_current->m_motion);
}

bool KcScene::ParseObjDissolve()
{
    return !m_current || GetEnvelope(m_current->m_dissolve);
}

bool KcScene::ParsePivotPoint()
{
    if (!m_current) {
        return true;
    }
    KcGenericVector<float> pivot;
    GetVector(pivot);
    m_current->m_motion.Offset(-pivot);
    return true;
}

bool KcScene::ParseFramesPerSecond()
{
    return GetFloat(m_frames_per_second);
}

bool KcScene::ParseFirstFrame()
{
    return GetNat(m_first_frame);
}

bool KcScene::ParseLastFrame()
{
    return GetNat(m_last_frame);
}

bool KcScene::ParseCameraMotion()
{
    sCamera* camera = new sCamera;
    AddNewElement(camera);
    return GetMotionTrack(camera->m_motion);
}

bool KcScene::ParseTargetObject()
{
    int target = 0;
    return GetInt(target);
}

bool KcScene::ParseZoomFactor()
{
    if (!m_current || m_current->m_type != type_camera) {
        return true;
    }
    return GetFloat(static_cast<sCamera*>(m_current)->m_zoom_factor);
}

bool KcScene::ParseAddLight()
{
    AddNewElement(new sLight);
    return true;
}

bool KcScene::ParseLightName()
{
    sLight* light = CurrentLight();
    return !light || GetString(light->m_name);
}

bool KcScene::ParseLightMotion()
{
    sLight* light = CurrentLight();
    return !light || GetMotionTrack(light->m_motion);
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
        component = static_cast<float>(value) / 255;
    }
    return true;
}

bool KcScene::GetLightEnvelope(KcEnvelope sLight::*member)
{
    sLight* light = CurrentLight();
    return !light || GetEnvelope(light->*member);
}

bool KcScene::ParseLightIntensity()
{
    return GetLightEnvelope(&sLight::m_intensity);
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
    if (type < 0 || type > 2) {
        return false;
    }
    light->m_light_type = types[type];
    return true;
}

bool KcScene::GetLightSwitch(bool sLight::*member)
{
    sLight* light = CurrentLight();
    if (light) {
        int value = 0;
        GetInt(value);
        light->*member = value != 0;
    }
    return true;
}

bool KcScene::ParseLightFalloff()
{
    return GetLightSwitch(&sLight::m_falloff);
}

bool KcScene::ParseLightRange()
{
    return GetLightEnvelope(&sLight::m_range);
}

bool KcScene::ParseConeAngle()
{
    return GetLightEnvelope(&sLight::m_cone_angle);
}

bool KcScene::ParseEdgeAngle()
{
    return GetLightEnvelope(&sLight::m_edge_angle);
}

bool KcScene::ParseLensFlare()
{
    return GetLightSwitch(&sLight::m_lens_flare);
}

bool KcScene::ParseFlareIntensity()
{
    return GetLightEnvelope(&sLight::m_flare_intensity);
}

bool KcScene::ParseFlareDissolve()
{
    return GetLightEnvelope(&sLight::m_flare_dissolve);
}

bool KcScene::ParseLensFlareFade()
{
    sLight* light = CurrentLight();
    if (light) {
        int value = 0;
        GetInt(value);
        for (unsigned i = 0; i < 4; ++i) {
            light->m_flare_fade[i] = (value >> (i + 1)) & 1;
        }
    }
    return true;
}

bool KcScene::ParseFlareNominalDistance()
{
    sLight* light = CurrentLight();
    return !light || GetFloat(light->m_flare_nominal_distance);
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
    options[1] = bit(0) && !bit(5);
    options[2] = bit(1);
    options[3] = bit(2);
    options[4] = bit(3);
    options[5] = bit(4);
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
        light->m_flare_star_filter = static_cast<unsigned>(value < 0 ? 0 : (value > 10 ? 10 : value));
    }
    return true;
}

bool KcScene::ParseFlareDistortFactor()
{
    sLight* light = CurrentLight();
    return !light || GetFloat(light->m_flare_distort_factor);
}

bool KcScene::ParseFlareRandStreakInt()
{
    sLight* light = CurrentLight();
    return !light || GetFloat(light->m_flare_rand_streak_intensity);
}

bool KcScene::ParseFlareRandStreakDens()
{
    sLight* light = CurrentLight();
    return !light || GetFloat(light->m_flare_rand_streak_density);
}

bool KcScene::ParseFlareRandStreakSharp()
{
    sLight* light = CurrentLight();
    return !light || GetFloat(light->m_flare_rand_streak_sharpness);
}

// A morph gizmo plug-in names the object that the scene really shows.
bool KcScene::ParsePlugin()
{
    if (!m_current || m_current->m_type != type_object) {
        return true;
    }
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
    m_current->m_name = KcString(m_text + start + 1, m_position - start - 1);
    return true;
}
