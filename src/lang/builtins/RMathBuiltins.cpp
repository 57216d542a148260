// Math built-ins: rounding, exponentials, trigonometry in degrees, minimum
// and maximum, the random generator and byte swapping.
#include "base/containers/RList.h"
#include "base/files/RSystemUtils.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/interp/RCompile.h"
#include <cmath>
#include <cstdlib>

namespace RMathBuiltinsImpl {

// Pi divided by 180, so multiplying degrees by it gives radians; 180 degrees becomes about
// 3.14159.
constexpr double DegreesToRadians = 0.017453292519943295;

inline RValue DoubleResult(double d)
{
    RValue result;
    result.InitDouble(d);
    return result;
}

// Reads the Double field of argument index. Every caller here first passes the same list through
// CheckArgs with RV_DOUBLE at that position.
inline double DoubleArg(RList *args, int index)
{
    return args->At<RValue>(index)->Double;
}

// The one-argument functions that only compute on a double.
template<double (*F)(double)> RValue UnaryDouble(RCompile *c, RNode *call, RList *args)
{
    // Exactly one double argument is accepted. The result is F applied to it, so each
    // AddMathBuiltins entry that uses this template needs only a plain double function.
    c->CheckArgs(call, args, nullptr, 1, RV_DOUBLE);
    return DoubleResult(F(DoubleArg(args, 0)));
}

double AbsOf(double x)
{
    return std::fabs(x);
}
double CeilOf(double x)
{
    return std::ceil(x);
}
double FloorOf(double x)
{
    return std::floor(x);
}
double ExpOf(double x)
{
    return std::exp(x);
}
double LogOf(double x)
{
    return std::log(x);
}
double Log10Of(double x)
{
    return std::log10(x);
}
// Sin and Cos take degrees, so Sin of 90 computes sin(pi/2) and gives 1.
double SinOf(double degrees)
{
    return std::sin(degrees * DegreesToRadians);
}
double CosOf(double degrees)
{
    return std::cos(degrees * DegreesToRadians);
}
// The poles of the tangent give 0, not an infinity.
double TanOf(double degrees)
{
    // fmod keeps the sign of its first argument, so 450 gives 90 and -630 gives -270; both are
    // caught as poles and return 0. Only angles that land exactly on these values are treated as
    // poles.
    double r = std::fmod(degrees, 360.0);
    if (r == 90.0 || r == -90.0 || r == 270.0 || r == -270.0)
        return 0.0;
    // Every other angle is converted to radians; 45 gives about 1.
    return std::tan(degrees * DegreesToRadians);
}

RValue BuiltinMax(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_DOUBLE, RV_DOUBLE);
    double a = DoubleArg(args, 0), b = DoubleArg(args, 1);
    // When a and b are equal, a is returned; when the comparison is false, as with a NaN, b is
    // returned.
    return DoubleResult(b <= a ? a : b);
}

RValue BuiltinMin(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_DOUBLE, RV_DOUBLE);
    double a = DoubleArg(args, 0), b = DoubleArg(args, 1);
    // Mirrors Max: equal values give a, and a false comparison, as with a NaN, gives b.
    return DoubleResult(a <= b ? a : b);
}

RValue BuiltinPow(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_DOUBLE, RV_DOUBLE);
    return DoubleResult(std::pow(DoubleArg(args, 0), DoubleArg(args, 1)));
}

RValue BuiltinSqrt(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_DOUBLE);
    double x = DoubleArg(args, 0);
    // A negative argument is reported as an error on the call node.
    if (x < 0)
        c->Error(call, "Invalid value for square-root.");
    return DoubleResult(std::sqrt(x));
}

RValue BuiltinRandom(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int maximum = args->At<RValue>(0)->Int;
    // The maximum is the divisor of the modulo below, so zero or a negative value is reported as
    // an error.
    if (maximum <= 0)
        c->Error(call, "Invalid maximum value for random.");
    // The generator is seeded once per RCompile, and not at all if SRand has already set the flag.
    if (!c->RandomSeeded) {
        SeedRandom();
        c->RandomSeeded = 1;
    }
    RValue result;
    // rand() is never negative, so the result lies from 0 to maximum - 1; a maximum of 6 gives 0
    // through 5.
    result.InitScalar(RV_INT, static_cast<uint32_t>(std::rand() % maximum));
    return result;
}

RValue BuiltinSRand(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Setting RandomSeeded keeps Random from reseeding, so the same seed repeats the same
    // sequence.
    std::srand(args->At<RValue>(0)->UInt);
    c->RandomSeeded = 1;
    RValue result;
    result.InitScalar(RV_INT, 0);
    return result;
}

RValue BuiltinSwapBytes(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, -1);
    // Works on a copy of the argument. A negative return from SwapBytes is reported as an error
    // naming the called function.
    RValue result(*args->At<RValue>(0));
    if (result.SwapBytes() < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    return result;
}

} // namespace RMathBuiltinsImpl

void AddMathBuiltins(RBuiltinHandlerMap &map)
{
    namespace m = RMathBuiltinsImpl;
    map.emplace("Abs", &m::UnaryDouble<m::AbsOf>);
    map.emplace("Ceil", &m::UnaryDouble<m::CeilOf>);
    map.emplace("Cos", &m::UnaryDouble<m::CosOf>);
    map.emplace("Exp", &m::UnaryDouble<m::ExpOf>);
    map.emplace("Floor", &m::UnaryDouble<m::FloorOf>);
    map.emplace("Log", &m::UnaryDouble<m::LogOf>);
    map.emplace("Log10", &m::UnaryDouble<m::Log10Of>);
    map.emplace("Max", &m::BuiltinMax);
    map.emplace("Min", &m::BuiltinMin);
    map.emplace("Pow", &m::BuiltinPow);
    map.emplace("Random", &m::BuiltinRandom);
    map.emplace("Sin", &m::UnaryDouble<m::SinOf>);
    map.emplace("Sqrt", &m::BuiltinSqrt);
    map.emplace("SRand", &m::BuiltinSRand);
    map.emplace("SwapBytes", &m::BuiltinSwapBytes);
    map.emplace("Tan", &m::UnaryDouble<m::TanOf>);
}
