// The Java VM's own threads and signals defeat the leak checker's stop-the-world scan, so the
// sanitizer builds of the tests that start a VM check everything but leaks.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
