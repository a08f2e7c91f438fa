// One drawing pass of the Direct3D-shaped device, replayed on llvmpipe: the
// device's transforms and viewport, its lights (per vertex, as the device lights
// them), material, first texture stage, blending, depth and culling, read from
// the device after it drew the pass.
#pragma once

#include "GlReference.h"
#include "platform/d3d7/Device.h"

#include <string>
#include <vector>

class GlDevicePass
{
public:
    // Reads the device's state with its first `lights` lights. The device does
    // not tell which texture it has bound, so the caller names it; its levels
    // are uploaded into the reference now.
    GlDevicePass(d3d7::Device& device, d3d7::Surface* texture, unsigned lights, GlReference& reference);

    // Empty when llvmpipe can draw the pass as the device does; otherwise what
    // of the device's state has no counterpart here.
    const std::string& Error() const { return error_; }

    // Makes the pass's state current on the reference's context.
    void Apply() const;

private:
    struct sLight
    {
        float toward[4], diffuse[4], ambient[4];
    };

    void ReadTransforms(const d3d7::Device& device, int targetHeight);
    void ReadLighting(const d3d7::Device& device, unsigned lights);
    void ReadStage(const d3d7::Device& device, d3d7::Surface* texture, GlReference& reference);
    void ReadRaster(const d3d7::Device& device);

    std::string error_;
    float projection_[16], view_[16], world_[16];
    int viewport_[4] = {};
    float depthRange_[2] = {0, 1};
    bool lighting_ = false;
    std::vector<sLight> lights_;
    float ambient_[4] = {}, diffuse_[4] = {}, materialAmbient_[4] = {}, emissive_[4] = {};
    unsigned texture_ = 0;
    bool blend_ = false, alphaTest_ = false, depthTest_ = false, depthWrite_ = false;
    int sourceBlend_ = 0, targetBlend_ = 0, alphaFunc_ = 0, depthFunc_ = 0, cullFace_ = 0;
    float alphaReference_ = 0;
};
