;; Factorial of a number
(defun fact (n)
  "Returns n factorial."
  (if (<= n 1)
      1
      (* n (fact (- n 1)))))
(let ((x 5))
  (format t "~a~%" (fact x)))
