// The package through which cut-scene and mission scripts drive the camera
// director: cut-scenes, captions, foci, cameras, fields of view, fades, the
// obituary view, and dollies that move between or ride on sims.
#include "engine/world/World.h"
#include "game/core/Dolly.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/player/Comms.h"
#include "game/player/PlayerPilot.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Exposes the director to scripts as a table of natives, most of them wrapped by one of two
// templates that resolve the target before the operation runs. WithDirector fetches the director
// instance and WithDolly resolves the first script argument; when either finds nothing, the
// operation is skipped. A typical dolly shot creates a dolly, gives it a motion or attaches it to
// a sim, and makes it the secondary focus of the dolly camera. Attaching does that last step
// itself, while setting a motion leaves the camera alone.
extern const char q_package_name[] = "qDirector";

namespace
{
// Pi / 180: scripts give angles in degrees and the director is passed radians, so 90 becomes about
// 1.571.
constexpr float radians_per_degree = 0.017453292f;

// A native that runs the operation on the director when there is one; the
// natives that need the director keep to it as well.
template<void (*operation)(KcArgs& args, qcDirector& director)>
void WithDirector(KcArgs& args, KcScriptTask&)
{
    // Without a director no return value is written either, which matters to the natives that
    // answer a question, such as Camera and IsObituaryView.
    if (qcDirector* p_director = qcDirector::Instance()) {
        operation(args, *p_director);
    }
}

// A native on the dolly its first argument names.
template<void (*operation)(KcArgs& args, qcDolly& dolly)>
void WithDolly(KcArgs& args, KcScriptTask&)
{
    if (qcDolly* p_dolly = QArgObject<qcDolly>(args, 0)) {
        operation(args, *p_dolly);
    }
}

// The colour is read from arguments 1 to 3, so this only suits natives with exactly one argument
// before it, as in the two fades.
KcColour ArgColour(const KcArgs& args)
{
    return KcColour(QArgFloat(args, 1), QArgFloat(args, 2), QArgFloat(args, 3));
}

// The dolly is watched through the dolly camera as the secondary focus.
void WatchDolly(qcDirector& director, const qiSim* p_dolly)
{
    director.ChangeCamera(qcDirector::CAM_Dolly);
    director.SetSecondaryFocus(p_dolly);
}

void Begin(KcArgs&, qcDirector& director)
{
    director.BeginCutscene();
}

void End(KcArgs&, qcDirector& director)
{
    director.EndCutscene();
}

// Takes the plain native form instead of WithDirector so that a script still gets an answer,
// false, when there is no director.
void IsBusy(KcArgs& args, KcScriptTask&)
{
    const qcDirector* p_director = qcDirector::Instance();
    QReturnBool(args, p_director && p_director->IsCutsceneInProgress());
}

void SetCaption(KcArgs& args, qcDirector& director)
{
    director.SetCaption(QArgString(args, 0), QArgFloat(args, 1));
}

// Answers 0 when there is no director, as SecondaryFocus does.
void Focus(KcArgs& args, KcScriptTask&)
{
    const qcDirector* p_director = qcDirector::Instance();
    QReturnID(args, p_director ? p_director->Focus() : 0);
}

// The lookup's result is passed on unchecked, so a handle that names no sim reaches the director
// as null.
void SetFocus(KcArgs& args, qcDirector& director)
{
    director.SetFocus(QArgObject<qiSim>(args, 0));
}

void SecondaryFocus(KcArgs& args, KcScriptTask&)
{
    const qcDirector* p_director = qcDirector::Instance();
    QReturnID(args, p_director ? p_director->SecondaryFocus() : 0);
}

void SetSecondaryFocus(KcArgs& args, qcDirector& director)
{
    director.SetSecondaryFocus(QArgObject<qiSim>(args, 0));
}

void Camera(KcArgs& args, qcDirector& director)
{
    args.SetReturnValue(static_cast<unsigned>(director.Camera()));
}

void SetCamera(KcArgs& args, qcDirector& director)
{
    director.ChangeCamera(static_cast<unsigned>(QArgInt(args, 0)));
}

// Without an active world to hold it no dolly is made.
void CreateDolly(KcArgs& args, qcDirector&)
{
    KcWorld* p_world = KcWorld::ActiveWorld();
    if (!p_world) {
        return;
    }
    qcDolly* p_dolly = new qcDolly();
    // The dolly joins the world before its handle goes back to the script.
    p_world->AddSim(p_dolly);
    QReturnObject(args, p_dolly);
}

void SetDirection(KcArgs& args, qcDolly& dolly)
{
    // A dolly may still be riding on a sim after AttachDollyToSim; it has to leave that parent
    // before it is given a motion of its own.
    if (dolly.Parent()) {
        dolly.DetachFromParent();
    }
    dolly.SetMotion(QArgObject<qiSim>(args, 1), QArgObject<qiSim>(args, 2), QArgFloat(args, 3), QArgFloat(args, 4));
}

void SetDollyCamera(KcArgs& args, qcDirector& director)
{
    WatchDolly(director, QArgObject<qiSim>(args, 0));
}

// The dolly rides on the sim at its centre, turned as the sim is.
void AttachDollyToSim(KcArgs& args, qcDirector& director)
{
    KiSim* p_dolly = QArgObject<KiSim>(args, 0);
    KiSim* p_sim = QArgObject<KiSim>(args, 1);
    if (!p_dolly || !p_sim) {
        return;
    }
    // Lets the same dolly be moved from one sim to another without keeping its former parent.
    if (p_dolly->Parent()) {
        p_dolly->DetachFromParent();
    }
    p_dolly->SetPosition(p_sim->Position());
    p_sim->AttachChild(p_dolly, KiSim::tVector(0, 0, 0), p_sim->Orientation());
    // The arguments were read as KiSim, but the director's focus is a qiSim, hence the cast.
    WatchDolly(director, KObjectCast<qiSim>(p_dolly));
}

void SetFieldOfView(KcArgs& args, qcDirector& director)
{
    const float angle = QArgFloat(args, 0) * radians_per_degree;
    // Start and end are the same angle and the last argument is 0, so nothing is interpolated: 60
    // degrees gives 1.047, 1.047, 0.
    director.SetFieldOfView(angle, angle, 0);
}

// Only the two angles are converted; the third argument goes through as given. Arguments 90, 30, 2
// become about 1.571, 0.524, 2.
void SetInterpolateFieldOfView(KcArgs& args, qcDirector& director)
{
    director.SetFieldOfView(QArgFloat(args, 0) * radians_per_degree, QArgFloat(args, 1) * radians_per_degree,
                            QArgFloat(args, 2));
}

void UseDollyOrientation(KcArgs& args, qcDolly& dolly)
{
    dolly.SetUseDollyOrientation(QArgBool(args, 1));
}

void UseSimOrientation(KcArgs& args, qcDolly& dolly)
{
    dolly.SetUseSimOrientation(QArgObject<KiSim>(args, 1));
}

void DollyLookForward(KcArgs&, qcDolly& dolly)
{
    dolly.SetUseFowardOrientation();
}

// Comms are locked down first if they exist, and nothing in this package unlocks them again. Both
// director modes are switched off before the obituary is cued on the player's ship, or on null
// when there is no pilot.
void Obituary(KcArgs& args, qcDirector& director)
{
    if (qcComms* p_comms = qcComms::Instance()) {
        p_comms->SetLockedDown(true);
    }
    director.SetLocalisedCaption(QArgString(args, 0), 0);
    director.ChangeMode(qcDirector::M_Player, false);
    director.ChangeMode(qcDirector::M_Automatic, false);
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    director.Cue(static_cast<unsigned>(qcDirector::C_Obituary), p_pilot ? p_pilot->Ship() : nullptr, nullptr);
}

void IsObituaryView(KcArgs& args, qcDirector& director)
{
    QReturnBool(args, director.Event() == qcDirector::C_Obituary);
}

void FadeOut(KcArgs& args, qcDirector& director)
{
    director.FadeOut(QArgFloat(args, 0), ArgColour(args));
}

void FadeIn(KcArgs& args, qcDirector& director)
{
    director.FadeIn(QArgFloat(args, 0), ArgColour(args));
}

// IsBusy, Focus and SecondaryFocus are entered bare because they handle a missing director
// themselves. The WithDolly entries never look for the director, so they work on a dolly even
// without one.
const qcNativeTable natives{{"Begin", &WithDirector<&Begin>},
                            {"End", &WithDirector<&End>},
                            {"IsBusy", &IsBusy},
                            {"SetCaption", &WithDirector<&SetCaption>},
                            {"Focus", &Focus},
                            {"SetFocus", &WithDirector<&SetFocus>},
                            {"SecondaryFocus", &SecondaryFocus},
                            {"SetSecondaryFocus", &WithDirector<&SetSecondaryFocus>},
                            {"Camera", &WithDirector<&Camera>},
                            {"SetCamera", &WithDirector<&SetCamera>},
                            {"CreateDolly", &WithDirector<&CreateDolly>},
                            {"SetDirection", &WithDolly<&SetDirection>},
                            {"SetDollyCamera", &WithDirector<&SetDollyCamera>},
                            {"AttachDollyToSim", &WithDirector<&AttachDollyToSim>},
                            {"SetFieldOfView", &WithDirector<&SetFieldOfView>},
                            {"SetInterpolateFieldOfView", &WithDirector<&SetInterpolateFieldOfView>},
                            {"UseDollyOrientation", &WithDolly<&UseDollyOrientation>},
                            {"UseSimOrientation", &WithDolly<&UseSimOrientation>},
                            {"DollyLookForward", &WithDolly<&DollyLookForward>},
                            {"Obituary", &WithDirector<&Obituary>},
                            {"IsObituaryView", &WithDirector<&IsObituaryView>},
                            {"FadeOut", &WithDirector<&FadeOut>},
                            {"FadeIn", &WithDirector<&FadeIn>}};
}  // namespace
