#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/MotionTrack.h"
#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

enum eSceneError : unsigned
{
    // A negative count or frame, an empty name or an unknown end behaviour;
    // also an avatar deeper or bigger than the avatar loader takes.
    error_scene_bad_value = 0x4012D
};

// A LightWave scene (text form) read into a tree of elements: nulls,
// objects, lights and cameras with their names, motions and envelopes.
class KcScene
{
public:
    enum eElementType : unsigned
    {
        type_null = 0,
        type_object = 1,
        type_light = 2,
        type_camera = 3
    };

    struct sNull
    {
        sNull();
        explicit sNull(eElementType type);
        virtual ~sNull();
        sNull(const sNull&) = delete;
        sNull& operator=(const sNull&) = delete;

        KcString m_name;
        KcMotionTrack m_motion;
        KcEnvelope m_dissolve;
        KcList<sNull*> m_children;  // owned
        eElementType m_type;
        // Where the reader has put the element, so that a second
        // "ParentObject" moves it rather than link it twice.
        sNull* m_p_parent = nullptr;
        unsigned m_pending_parent = 0;
    };

    struct sObject : sNull
    {
        sObject() : sNull(type_object) {}
    };

    struct sCamera : sNull
    {
        sCamera() : sNull(type_camera) {}
        float m_zoom_factor = 0;
    };

    struct sLight : sNull
    {
        sLight() : sNull(type_light) {}
        unsigned m_light_type = 0;  // 1 point, 2 distant, 3 spot
        float m_colour[3] = {0, 0, 0};
        KcEnvelope m_intensity;
        bool m_falloff = false;
        KcEnvelope m_range;
        KcEnvelope m_cone_angle;
        KcEnvelope m_edge_angle;
        bool m_lens_flare = false;
        KcEnvelope m_flare_intensity;
        KcEnvelope m_flare_dissolve;
        bool m_flare_fade[4] = {};
        float m_flare_nominal_distance = 0;
        bool m_flare_options[10] = {};
        unsigned m_flare_star_filter = 0;
        float m_flare_distort_factor = 1.0f;
        float m_flare_rand_streak_intensity = 0;
        float m_flare_rand_streak_density = 0;
        float m_flare_rand_streak_sharpness = 0;
    };

    KcScene();
    ~KcScene();
    KcScene(const KcScene&) = delete;
    KcScene& operator=(const KcScene&) = delete;

    // False only when no file is found for the name; a scene that stops
    // early keeps what was read.
    bool Load(const KcString& name);
    const KcList<sNull*>& Roots() const { return m_roots; }
    // Depth first, each element before its children; exact names.
    // Walked with a stack of its own, as deep scenes would overflow a recursion.
    sNull* FindElement(const KcString& name) const;
    // The caller takes the root elements.
    void DetachRoots();
    float StartTime() const { return m_start_time; }
    float EndTime() const { return m_end_time; }

protected:
    typedef bool (*tParser)(KcScene& scene);

    KcString GetToken();
    bool GetInt(int& out);
    bool GetNat(unsigned& out);
    bool GetFloat(float& out);
    bool GetVector(KcGenericVector<float>& out);
    bool GetString(KcString& out);
    bool GetName(KcString& out);
    bool GetEnvelope(KcEnvelope& out);
    bool GetMotionTrack(KcMotionTrack& out);
    float FrameTime(unsigned frame) const;
    void AddNewElement(sNull* element);

    bool ParseParentObject();
    bool ParseLightColour();
    bool ParseLightType();
    bool ParseLensFlareFade();
    bool ParseLensFlareOptions();
    bool ParseFlareStarFilter();
    bool ParsePlugin();

    static void MakeKeywordTableAvailable();

private:
    void DeleteRoots();
    void DeletePending();
    void ResetReading();
    void ReadKeywords();
    // Takes the element out of the roots, its parent's children or the
    // pending children, wherever it stands.
    void Detach(sNull* element);
    // True when candidate is element or lies below it.
    static bool IsWithin(const sNull* candidate, const sNull* element);
    bool SkipSeparators();
    // The current element when it is a light, else null.
    sLight* CurrentLight() const;
    // The current element when it is a camera, else null.
    sCamera* CurrentCamera() const;
    // A new element of the kind, named by the rest of the line.
    template<class tElement>
    bool AddNamedElement();
    // A value into a member of the current light; true without one.
    template<KcEnvelope sLight::*member>
    static bool ReadLightEnvelope(KcScene& scene);
    template<bool sLight::*member>
    static bool ReadLightSwitch(KcScene& scene);
    template<float sLight::*member>
    static bool ReadLightFloat(KcScene& scene);

    const char* m_text;
    unsigned m_size;
    unsigned m_position;
    unsigned m_element_count;
    sNull* m_current;
    KcList<sNull*> m_roots;
    KcArray<sNull*> m_elements;
    KcMap<unsigned, KcList<sNull*>> m_pending_children;
    float m_frames_per_second;
    unsigned m_first_frame;
    unsigned m_last_frame;
    float m_start_time;
    float m_end_time;

    static KcMap<KcString, tParser> m_keyword_parsers;
};
