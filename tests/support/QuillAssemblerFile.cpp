// The assembler's one tie to the test framework, kept apart so that the
// content build's package tool uses the assembler without it.
#include "support/QuillAssembler.h"

#include <gtest/gtest.h>

std::string AssembleQuillFile(const std::string& source)
{
    QuillPackage package;
    std::string error;
    if (!AssembleQuill(source, package, error)) {
        ADD_FAILURE() << "Quill assembly failed: " << error;
        return std::string();
    }
    return QuillForm(QuillChunks(package));
}
