(* Factorial *)
let rec fact n =
  if n <= 1 then 1 else n * fact (n - 1)

let () =
  let x = fact 5 in
  print_endline ("result: " ^ string_of_int x)
