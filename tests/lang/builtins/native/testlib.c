/* Functions the native-call tests call through #link blocks. Weighted sums
   show any argument that lands in the wrong register or stack slot. */
#include <string.h>

int orvo_mix(int a, double b, int c)
{
    return a * 100 + (int)(b * 10) + c * 10000;
}

long long orvo_seven_ints(int a, int b, int c, int d, int e, int f, int g)
{
    return a + b * 10LL + c * 100LL + d * 1000LL + e * 10000LL + f * 100000LL + g * 1000000LL;
}

double orvo_nine_doubles(double a, double b, double c, double d, double e, double f, double g,
                         double h, double i)
{
    return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8 + i * 1000;
}

/* Seven integers and nine doubles interleaved: two stack words of each kind
   in argument order. */
double orvo_interleaved(int a, double b, int c, double d, int e, double f, int g, double h, int i,
                        double j, int k, double l, int m, double n, double o, double p)
{
    return a + c * 2 + e * 3 + g * 4 + i * 5 + k * 6 + m * 700 + b * 0.5 + d + f * 2 + h * 3 +
           j * 4 + l * 5 + n * 6 + o * 7 + p * 10000;
}

long long orvo_wide(long long a, unsigned int b, short c, unsigned char d)
{
    return a + b + c + d;
}

void orvo_set_int(int *p)
{
    *p = *p * 2 + 42;
}

void orvo_set_double(double *p)
{
    *p += 0.25;
}

void orvo_fill(char *buffer)
{
    strcpy(buffer, "filled");
}

const char *orvo_name(void)
{
    return "native";
}

const char *orvo_null(void)
{
    return 0;
}

static const unsigned short orvo_wide_text[] = {'w', 'i', 'd', 'e', 0x20ac, 0};

const unsigned short *orvo_wname(void)
{
    return orvo_wide_text;
}

float orvo_half(float x)
{
    return x / 2;
}

int orvo_strlen(const char *s)
{
    return (int)strlen(s);
}

static int orvo_loads;

__attribute__((constructor)) static void orvo_on_load(void)
{
    ++orvo_loads;
}

int orvo_load_count(void)
{
    return orvo_loads;
}
