// Greets people
import Foundation

struct Greeter {
    let name: String
    func greet() -> String {
        return "Hello, \(name)"
    }
}

let g = Greeter(name: "world")
for i in 0..<2 {
    if i >= 0 { print(g.greet()) }
}
