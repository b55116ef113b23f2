// The sanitizer settings of the test command, carried by the test programs themselves: a plain
// ctest, or one test program run by hand, then gives the test command's verdict. Settings in the
// environment still win, option by option.

#define LN27_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default"), used)) const char*

LN27_SANITIZER_HOOK __asan_default_options();
LN27_SANITIZER_HOOK __ubsan_default_options();
LN27_SANITIZER_HOOK __lsan_default_options();

LN27_SANITIZER_HOOK __asan_default_options()  { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }
LN27_SANITIZER_HOOK __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
LN27_SANITIZER_HOOK __lsan_default_options()  { return "suppressions=" LN27_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
