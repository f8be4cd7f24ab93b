// What each fuzz target does with one input. The libFuzzer programs and the
// regression test of the normal suite run the same code; each answers "" or
// one line saying what is wrong (a crash or a sanitizer report is a finding
// on its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vh {
class Host;
}

namespace vfuzz {

// A scene file: it loads with one error line or not at all, the same whether
// read whole or as a file in chunks, and what loads saves and loads back to
// the same scene and the same text. With a host that
// has the plug-in loaded, the scene is then built as the command builds it,
// its channels rendered, its Vapora nodes shown in the editor and their
// buttons pressed; the scene the host then holds saves and loads back alike,
// and everything the host handed out comes back once it is freed.
// scratch: a folder the file may be written to ("": the text is not read as
// a file).
std::string CheckSceneInput(vh::Host* host, const std::uint8_t* data, std::size_t size,
                            const std::string& scratch);

// A resource folder, its files separated by NUL bytes in this order:
// c4d_symbols.h, description/xvapora.h, description/xvapora.res,
// strings_en-US/description/xvapora.str, strings_en-US/c4d_strings.str.
// Each parser fails only with its one-line resource error; the folder loads
// or gives one error line. scratch: a folder the files may be written to.
std::string CheckResourceInput(const std::uint8_t* data, std::size_t size,
                               const std::string& scratch);

// A Vapora node with a fuzzed parameter container in a fuzzed little scene,
// prepared, sampled at fuzzed points, shown in the editor, its buttons
// pressed: the samples repeat bit for bit, the editor follows the gradient
// mode, and everything the host handed out comes back. The host must have
// the plug-in loaded.
std::string CheckNodeInput(vh::Host& host, const std::uint8_t* data, std::size_t size);

// A plug-in library file, checked against the headers of each system's
// format and machine: every answer is "" or one line, whatever the bytes.
std::string CheckLibraryInput(const std::uint8_t* data, std::size_t size);

}  // namespace vfuzz
