// A library that only carries a version resource.
extern "C" int VersionedLibrary() { return 0; }
