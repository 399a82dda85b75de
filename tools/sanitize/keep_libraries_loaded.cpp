// Linked into the executables of the sanitizer build only.
//
// SDL unloads its OpenGL and EGL libraries (Mesa and its drivers) when the video
// system quits. Memory those libraries still reach from their own globals then has
// no root left, so LeakSanitizer reports it at exit from an "<unknown module>" that
// no suppression can name. Keeping every library loaded until the process ends
// leaves that memory reachable, so only real leaks are reported.
extern "C" __attribute__((visibility("default"))) int dlclose(void*) { return 0; }
