/*
 * Turns a Result into fixed text for trace lines through a single switch. The strings are
 * literals, so a caller may keep the pointer and must not free it.
 */
#include "platform/d3d7/Result.h"

namespace d3d7
{

const char* ResultName(Result result)
{
    // There is no default case, which lets compilers that check enum switches warn when a new
    // Result has no name here.
    switch (result) {
    case Result::Ok: return "OK";
    case Result::Generic: return "GENERIC";
    case Result::InvalidParams: return "INVALIDPARAMS";
    case Result::InvalidObject: return "INVALIDOBJECT";
    case Result::OutOfMemory: return "OUTOFMEMORY";
    case Result::Unsupported: return "UNSUPPORTED";
    case Result::NotFound: return "NOTFOUND";
    case Result::SurfaceLost: return "SURFACELOST";
    case Result::NotLocked: return "NOTLOCKED";
    case Result::AlreadyLocked: return "ALREADYLOCKED";
    case Result::NoExclusiveMode: return "NOEXCLUSIVEMODE";
    case Result::ExclusiveModeAlreadySet: return "EXCLUSIVEMODEALREADYSET";
    case Result::WrongMode: return "WRONGMODE";
    case Result::InvalidPixelFormat: return "INVALIDPIXELFORMAT";
    case Result::InvalidCaps: return "INVALIDCAPS";
    case Result::InvalidSurfaceType: return "INVALIDSURFACETYPE";
    case Result::NoClipper: return "NOCLIPPER";
    case Result::NoZBuffer: return "NOZBUFFER";
    case Result::InScene: return "INSCENE";
    case Result::NotInScene: return "NOTINSCENE";
    case Result::IndexOutOfRange: return "INDEXOUTOFRANGE";
    // The vertex buffer names are shortened to VBUF, so the text cannot be derived from the
    // enumerator by upper-casing it.
    case Result::VertexBufferOptimized: return "VBUF_OPTIMIZED";
    case Result::VertexBufferLocked: return "VBUF_LOCKED";
    case Result::InvalidVertexFormat: return "INVALIDVERTEXFORMAT";
    case Result::InvalidPrimitiveType: return "INVALIDPRIMITIVETYPE";
    case Result::InvalidRenderState: return "INVALIDRENDERSTATE";
    case Result::ConflictingTextureFilter: return "CONFLICTINGTEXTUREFILTER";
    // The text spells COLOR where the enumerator says Colour; a search of trace output has to use
    // the text's spelling.
    case Result::UnsupportedColourOperation: return "UNSUPPORTEDCOLOROPERATION";
    case Result::UnsupportedAlphaOperation: return "UNSUPPORTEDALPHAOPERATION";
    case Result::UnsupportedFactorValue: return "UNSUPPORTEDFACTORVALUE";
    case Result::TooManyOperations: return "TOOMANYOPERATIONS";
    case Result::TextureNotFound: return "TEXTURENOTFOUND";
    case Result::NotFlippable: return "NOTFLIPPABLE";
    case Result::SurfaceAlreadyAttached: return "SURFACEALREADYATTACHED";
    }
    // Reached only by a value that matches no enumerator, such as an integer cast to Result; the
    // caller still gets a printable string, not null.
    return "UNKNOWN";
}

}
