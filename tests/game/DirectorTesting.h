#pragma once

#include "game/hud/Camera.h"
#include "game/hud/Director.h"

// Lets tests put cameras of their own into the director's rows.
class qcDirectorTestAccess
{
public:
    // The director owns the camera; the one in the row before is deleted.
    static void SetCamera(qcDirector& director, qcDirector::eCamera row, qiCamera* camera)
    {
        delete director.m_cameras[row];
        director.m_cameras[row] = camera;
    }
};

// A camera with a view set from outside, which frames what it is told to.
class FixedCamera : public qiCamera
{
public:
    explicit FixedCamera(const KcGraphicsEngine::sCamera& view, bool frames = true) : m_frames(frames)
    {
        CameraRecord() = view;
    }

    bool CanFrame(const sFocus&, const sFocus&) const override { return m_frames; }
    void Reset(const sFocus&, const sFocus&) override { ++m_resets; }
    void Update(float, const sFocus&, const sFocus&, const sInput* input) override
    {
        ++m_updates;
        m_had_input = input != nullptr;
    }

    bool m_frames;
    unsigned m_resets = 0;
    unsigned m_updates = 0;
    bool m_had_input = false;
};
