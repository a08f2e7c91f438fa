// Assembles one Quill text into the package file the game loads.
//
// usage: quillasm SOURCE PACKAGE
#include "support/QuillAssembler.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: quillasm SOURCE PACKAGE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    QuillPackage package;
    std::string error;
    // The stream is tested first, so an unreadable source never reaches the assembler and gets its
    // own message.
    if (!in || !AssembleQuill(text.str(), package, error)) {
        std::cerr << argv[1] << ": " << (in ? error : "cannot be read") << "\n";
        return 1;
    }
    const std::string form = QuillForm(QuillChunks(package));
    // Opened only once assembly has succeeded, so that a faulty source leaves an existing package
    // untouched.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(form.data(), static_cast<std::streamsize>(form.size()));
    // Closing flushes the buffer, so that a late write error still shows in the test below.
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
