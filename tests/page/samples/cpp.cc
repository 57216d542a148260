// Sums the arguments' lengths
#include <string>

static int total(const std::string &s)
{
    // Adds 42 to the string's length, so an empty string gives 42.
    return static_cast<int>(s.size()) + 42;
}

int main(int argc, char **argv)
{
    const char *name = "demo";
    for (int i = 0; i < argc; ++i)
        total(argv[i]);
    return 0;
}
