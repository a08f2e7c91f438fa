#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/List.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"

class KiShader;

// A mesh made by the graphics device: vertices described by a declaration,
// a 16-bit triangle list and one shader, with optional morph targets.
// Changes only mark it; the device rebuilds what it needs at the next draw.
class KiSurface : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiSurface);

public:
    // What one vertex holds: components in list order, packed.
    class cVertexDeclaration
    {
    public:
        enum eContents
        {
            C_Position = 0,
            C_Normal = 1,
            C_Diffuse = 2,
            C_TexCoord1 = 3,
            C_TexCoord2 = 4,
            C_TexCoord3 = 5,
            C_TexCoord4 = 6,
            C_Basis = 7,
            C_Marker = 8,
            C_Count = 9
        };
        // Bytes of each component.
        static const unsigned m_contents_size[C_Count];

        void Add(eContents contents) { m_declaration.AddTail(contents); }
        unsigned Size() const;
        bool Contains(eContents contents) const;
        // How many texture-coordinate sets the components open.
        unsigned TexCoordSets() const;
        const KcList<eContents>& Declaration() const { return m_declaration; }
        // Copies one vertex: positions through the whole matrix, normals
        // through its 3x3 block (not renormalised), the rest unchanged.
        // Returns the vertex size.
        unsigned Transform(const KcGenericMatrix4x4<float>& matrix, const void* in, void* out) const;

    private:
        KcList<eContents> m_declaration;
    };

    // A cursor over a surface's vertices, owned by the caller.
    class iVertexIterator
    {
    public:
        virtual ~iVertexIterator() = default;
        virtual void First() = 0;
        virtual void Next() = 0;
        virtual bool IsDone() const = 0;
        // The first three and the next three floats of the current vertex.
        virtual const float* Position() const = 0;
        virtual const float* Normal() const = 0;
    };

    // A new surface of the current device, or null without one.
    static KiSurface* Create();
    // While set, every surface is drawn with this shader instead of its own.
    static KiShader* GlobalShader();
    static void SetGlobalShader(KiShader* shader);

    // The base geometry through a matrix set (skinning).
    virtual void TransformBaseGeometry(const KcArray<KcGenericMatrix4x4<float>>& matrices) = 0;
    // Copies vertices and triangle-list indices; drops every morph target.
    virtual void SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                             unsigned index_count, const unsigned short* indices) = 0;
    // Three floats per vertex each; the index of the new target.
    virtual unsigned AddMorphTarget(const float* positions, const float* normals) = 0;
    // The same target given as six floats per vertex, position then normal,
    // packed as model files keep them, at any alignment. This one splits
    // them for AddMorphTarget; a device that can take them whole says so.
    virtual unsigned AddInterleavedMorphTarget(const void* deltas);
    // A change below 1e-6 in magnitude is ignored.
    virtual void SetMorphTargetWeight(unsigned target, float weight) = 0;
    virtual float Radius() = 0;
    virtual KcBounds Bounds() = 0;
    virtual const float* AverageNormal() = 0;
    virtual unsigned NumVertices() const = 0;
    virtual iVertexIterator* CreateVertexIterator() = 0;
    // Not owned; a shader of another device class is refused (null).
    virtual void SetShader(KiShader* shader) = 0;
    virtual KiShader* Shader() const = 0;

protected:
    KiSurface() = default;

    // Interleaved target records into three-float positions and normals.
    static void SplitMorphTarget(const void* deltas, unsigned vertex_count, float* positions, float* normals);
};
