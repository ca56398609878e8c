// Sanitizer defaults for every test program: a failed allocation must come
// back as null (the system counts and survives it) instead of aborting.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:detect_leaks=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// fontconfig's own caches: pango loads fontconfig on a thread of its own,
// and a short test can end while that thread still holds what it built.
// libpgf 7.21 loses each image's sub-band table (a few hundred bytes per
// PGF read or write, inside CPGFImage); nothing of ours can free it.
// libvidstab 1.1 loses its camera-path and motion-field scratch blocks
// (cameraPathGaussian, localmotions_getx/gety) on every rendering pass.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpgf.so\nleak:libvidstab.so\n";
}
