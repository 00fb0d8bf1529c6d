// Fixtures live in testutil.h; this file gives the fixture library a source.
