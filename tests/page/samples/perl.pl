#!/usr/bin/perl
# Greets each argument
use strict;
use warnings;

sub greet {
    my ($name) = @_;
    return "Hello, $name\n";
}

foreach my $n (@ARGV) {
    print greet($n) if length $n > 0;
}
