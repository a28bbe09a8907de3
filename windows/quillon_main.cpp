// Quillon: the reader build.
#include "windows/desktop_program.h"

int main(int argc, char** argv) { return dwg::RunDesktopProgram(argc, argv, dwg::QuillonBuild()); }
