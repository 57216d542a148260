// Greets a list of names
package demo

object Main {
  def greet(name: String): String = s"Hello, $name"

  def main(args: Array[String]): Unit = {
    val names = List("a", "b")
    for (n <- names) if (n.nonEmpty) println(greet(n))
    val x = 42
  }
}
