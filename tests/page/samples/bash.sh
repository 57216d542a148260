#!/bin/bash
# Greets each name given
greet() {
    local name="$1"
    echo "Hello, $name" >&2
}
for n in "$@"; do
    if [ -n "$n" ]; then greet "$n"; fi
done
exit 0
