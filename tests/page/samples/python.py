# Greets each name
import sys


def greet(name):
    """Returns a greeting."""
    return "Hello, " + name


for n in sys.argv[1:]:
    if n:
        print(greet(n), 42)
