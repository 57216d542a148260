// Greets a list of names
package demo

fun greet(name: String): String {
    return "Hello, $name"
}

fun main() {
    val names = listOf("a", "b")
    for (n in names) {
        if (n.isNotEmpty()) println(greet(n))
    }
}
