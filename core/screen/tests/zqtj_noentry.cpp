// Has the component's destroy entry only.
extern "C" __attribute__((visibility("default"))) int tjDestroy(void*) { return 0; }
