// Prints a greeting
import 'dart:math';

class Greeter {
  final String name;
  Greeter(this.name);
  void greet() => print('Hello, $name');
}

void main() {
  var g = Greeter("world");
  for (var i = 0; i < 2; i++) g.greet();
}
