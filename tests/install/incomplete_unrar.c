/* A RAR library that lacks RARSetPassword: the component must refuse it. */
#define E __attribute__((visibility("default")))
E void* RAROpenArchive(void* d) { (void)d; return 0; }
E int RARCloseArchive(void* h) { (void)h; return 0; }
E int RARReadHeader(void* h, void* d) { (void)h; (void)d; return 10; }
E int RARProcessFile(void* h, int o, char* p, char* n) { (void)h; (void)o; (void)p; (void)n; return 0; }
E void RARSetProcessDataProc(void* h, void* p) { (void)h; (void)p; }
E void RARSetChangeVolProc(void* h, void* p) { (void)h; (void)p; }
