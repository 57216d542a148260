// Prints a sum
const std = @import("std");

fn add(a: i32, b: i32) i32 {
    return a + b;
}

pub fn main() void {
    var i: i32 = 0;
    while (i < 3) : (i += 1) {
        std.debug.print("sum {d}\n", .{add(i, 2)});
    }
}
