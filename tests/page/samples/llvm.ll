; Adds two numbers
@.str = private constant [6 x i8] c"hello\00"

define i32 @add(i32 %a, i32 %b) {
entry:
  %sum = add i32 %a, %b
  ret i32 %sum
}
