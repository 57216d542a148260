<?php
// Greets a user
function greet(string $name): string {
    return "Hello, " . $name;
}

$names = ['a', 'b'];
foreach ($names as $n) {
    if (strlen($n) > 0) {
        echo greet($n), "\n";
    }
}
