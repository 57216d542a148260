
/* A single initialised global int, placed after an empty first line. */
int w = 1;
