// Sums a slice
use std::fmt;

fn sum(values: &[i32]) -> i32 {
    let mut total = 0;
    for v in values {
        total += v;
    }
    total
}

fn main() {
    let s = "total";
    println!("{}: {}", s, sum(&[1, 2, 3]));
}
