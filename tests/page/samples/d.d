// Prints a greeting
import std.stdio;

int twice(int x) { return x * 2; }

void main()
{
    string s = "hello";
    if (s.length > 0)
        writeln(s, twice(21));
}
