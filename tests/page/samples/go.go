// Package main prints a sum.
package main

import "fmt"

func add(a int, b int) int {
	return a + b
}

func main() {
	for i := 0; i < 3; i++ {
		fmt.Println("sum", add(i, 2))
	}
}
